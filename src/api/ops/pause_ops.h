#pragma once
// "pauses" lists the silences between the spoken words on the timeline; "tighten" shortens them to the
// silence the caller's rules keep (one keep for every pause, or one per kind of pause), leaves pauses that
// hold a protected moment whole, can widen joins earlier cuts left too tight, and runs the plan through
// apply: as a dry run unless the caller asks to apply it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/apply_ops.h"
#include "api/ops/transcript/pauses.h"
#include "api/ops/transcript/transcript_records.h"
#include "core/commands/edit_command.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;

struct PausesRequest {
  std::optional<Time> min;
  std::optional<Time> from;
  std::optional<Time> to;
};

struct PausesResult {
  std::int64_t revision = 0;
  Time minimum;
  std::vector<Pause> pauses;
  Time total;
  std::vector<std::string> missing;
};

struct TightenRequest {
  std::optional<Time> min;
  std::optional<Time> keep;
  std::optional<Time> sentence;
  std::optional<Time> comma;
  std::optional<Time> mid;
  std::optional<Time> midMin;
  bool house = false;
  std::vector<Time> protect;
  bool widen = false;
  bool apply = false;
  std::optional<Time> from;
  std::optional<Time> to;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;

  // Given "sentence", "comma" or "mid", or "house": each kind keeps its own silence.
  bool per_kind() const { return sentence || comma || mid || house; }
};

struct TightenResult {
  std::int64_t revision = 0;
  Time minimum;
  Time keep;
  std::optional<Time> sentence;
  std::optional<Time> comma;
  std::optional<Time> mid;
  std::optional<Time> midMinimum;
  std::vector<PlannedCut> cuts;
  std::vector<PlannedWiden> widened;
  std::vector<Pause> protected_;
  Time removed;
  Time added;
  Time durationBefore;
  Time durationAfter;
  std::vector<EditCommand> commands;
  std::optional<ApplyResult> applied;
  std::vector<std::string> warnings;
  std::vector<std::string> missing;

  // "0.400s after a sentence, 0.120s after a comma, 0.080s mid-sentence" for the kinds reported.
  std::string keeps_text() const;
};

template <>
struct JsonCodec<PausesRequest> {
  static Result<PausesRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<PausesResult> {
  static Json write(const PausesResult& result);
};
template <>
struct JsonCodec<TightenRequest> {
  static Result<TightenRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<TightenResult> {
  static Json write(const TightenResult& result);
};

namespace pause_ops {

// The default shortest pause listed: 0.6 s.
inline constexpr Time kDefaultMinimum{423'360'000};

Result<PausesResult, ServiceError> pauses(EngineService& service, Time min, std::optional<Time> from,
                                          std::optional<Time> to);
// The request's rules, every refusal "badRequest".
Result<PauseRules, ServiceError> pause_rules(const TightenRequest& request);
Result<TightenResult, ServiceError> tighten(EngineService& service, const TightenRequest& request,
                                            const std::string& default_author);
// "Tighten 3 pauses to 0.150s", or for per-kind rules "Tighten 2 pauses, widen 1 join: {keeps_text}".
std::string tighten_label(const TightenResult& result);

}  // namespace pause_ops
}  // namespace corvelin
