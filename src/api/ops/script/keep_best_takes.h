#pragma once
// "keepBestTakes": for every Script line read more than once, keep one reading chosen by a rule and cut the
// others, each with what was said after it up to the take's next reading, in one ripple delete.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/ops/apply_ops.h"
#include "api/ops/script/reading_cuts.h"
#include "api/ops/script/script_ops.h"
#include "core/json/json_codec.h"
#include "core/time/time_range.h"

namespace corvelin {

struct CallContext;

struct KeepBestTakesRequest {
  std::optional<std::string> rule;  // checked by the operation, so its refusal names the three rules
  std::optional<std::vector<std::string>> lines;
  std::optional<std::string> script;
  bool apply = false;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
};

struct LinePick {
  std::string script;
  std::string line;
  std::string text;
  ReadingReport kept;
  std::vector<ReadingReport> cut;
  std::string why;
};

struct PlannedTakeCut {
  std::string take;
  Time start;  // take time
  Time end;
  std::vector<TimeRange> cuts;  // where the stretch plays
  std::vector<std::string> lines;
  std::optional<std::string> also;  // words in the stretch that belong to none of its readings
};

struct KeepBestTakesResult {
  std::int64_t revision = 0;
  std::string rule;
  std::vector<LinePick> lines;
  std::vector<PlannedTakeCut> cuts;
  Time removed;
  Time durationBefore;
  Time durationAfter;
  std::vector<EditCommand> commands;
  std::optional<ApplyResult> applied;
  std::vector<std::string> warnings;
  std::vector<std::string> missing;
};

template <>
struct JsonCodec<KeepBestTakesRequest> {
  static Result<KeepBestTakesRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<KeepBestTakesResult> {
  static Json write(const KeepBestTakesResult& r);
};

namespace script_cuts {

// A stretch of a take that goes, with the lines whose readings it removes.
struct LinedTakeCut {
  ScriptToolsTakeCut cut;
  std::vector<std::string> lines;
};

// The merged take cuts as they play on the project's timeline, ordered by their first range; a cut the
// timeline does not play is dropped.
std::vector<PlannedTakeCut> planned_cuts(const std::vector<LinedTakeCut>& merged, const Project& project);

Result<KeepBestTakesResult, ServiceError> keep_best_takes(EngineService& service, const KeepBestTakesRequest& request,
                                                          const CallContext& caller);

}  // namespace script_cuts
}  // namespace corvelin
