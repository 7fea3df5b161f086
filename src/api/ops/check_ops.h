#pragma once
// "check": whether an edit is fit to be seen. A full check renders the stretches waiting for review (or one
// stretch given by from and to) at a small width, measures every frame through the check cache and runs the
// quality checks; a cut check renders nothing and listens for words clipped at the cuts of speech clips.
// Either answers with the problems, softer notes, the clips' names and the fixes, ready to apply latest first.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/check/check_job.h"
#include "api/errors/service_error.h"
#include "core/checks/dead_air.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;

struct CheckRequest {
  std::optional<Time> from;
  std::optional<Time> to;
  bool changed = false;
  bool quick = false;
  bool cuts = false;
  std::optional<std::int64_t> width;

  friend bool operator==(const CheckRequest&, const CheckRequest&) = default;
};

template <>
struct JsonCodec<CheckRequest> {
  static Result<CheckRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<CheckResult> {
  static Json write(const CheckResult& result);
};

// What the dead-air check hears, and the speech media that have no transcript yet.
struct CheckSpeech {
  QualityCheckSpeech speech;
  std::vector<std::string> untranscribed;  // media ids, ascending
};

namespace check_ops {

inline constexpr std::int64_t kDefaultWidth = 384;

// Validates the request and copies all the work needs; the refusals are "badRequest".
Result<CheckJob, ServiceError> prepare_check(EngineService& service, const CheckRequest& request);
// Prepares and runs the job at once.
Result<CheckResult, ServiceError> check(EngineService& service, const CheckRequest& request);

// The transcribed words of the speech clips (music and effects left out), and the media still untranscribed.
CheckSpeech check_speech(const Project& project, seams::AnalysisSource& analysis);

}  // namespace check_ops
}  // namespace corvelin
