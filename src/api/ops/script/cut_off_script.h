#pragma once
// "cutOffScript": every off-Script stretch longer than a tolerance of words goes from the timeline in one ripple
// delete, unless a protected time falls inside it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/ops/apply_ops.h"
#include "api/ops/script/off_script.h"
#include "core/json/json_codec.h"
#include "core/time/time_range.h"

namespace corvelin {

struct CallContext;

struct CutOffScriptRequest {
  std::optional<std::int64_t> maxDeviation;
  std::vector<Time> protect;
  std::optional<Time> from;
  std::optional<Time> to;
  bool apply = false;
  std::optional<std::string> label;
  std::optional<std::string> author;
  std::optional<std::int64_t> expectedRevision;
};

struct OffScriptCut {
  OffScriptStretch stretch;
  std::vector<TimeRange> cuts;  // where it is removed; may be empty
};

struct CutOffScriptResult {
  std::int64_t revision = 0;
  std::int64_t maxDeviation = 0;
  std::vector<OffScriptCut> cuts;
  std::vector<OffScriptStretch> kept;
  Time removed;
  Time durationBefore;
  Time durationAfter;
  std::vector<EditCommand> commands;
  std::optional<ApplyResult> applied;
  std::vector<std::string> warnings;
  std::vector<std::string> missing;
};

template <>
struct JsonCodec<CutOffScriptRequest> {
  static Result<CutOffScriptRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<CutOffScriptResult> {
  static Json write(const CutOffScriptResult& r);
};

namespace script_cuts {

Result<CutOffScriptResult, ServiceError> cut_off_script(EngineService& service, const CutOffScriptRequest& request,
                                                        const CallContext& caller);

}  // namespace script_cuts
}  // namespace corvelin
