#pragma once
// What the speaker said off the Script in the parts of the takes the timeline plays: one finder, shared by the
// "offScript" read-out and the "cutOffScript" operation, turns the take texts' off-Script stretches into records
// with where they play, keeps those the timeline plays for at least half and that reach into an optional window,
// and orders them by their place on the timeline.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/script/reading_candidates.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time_range.h"

namespace corvelin {

class EngineService;
struct Project;

struct OffScriptRequest {
  std::optional<std::int64_t> min;
  std::optional<Time> from;
  std::optional<Time> to;
};

struct OffScriptStretch {
  std::string take;
  std::vector<TimeRange> timeline;  // sorted and merged
  std::string text;
  std::optional<std::string> after;   // the line read before the stretch, which it comes after
  std::optional<std::string> before;  // the line read after it, which it comes before
  std::optional<std::string> inside;  // the line whose reading encloses it
  Time start;                         // take time
  Time end;
  std::int64_t words = 0;
};

struct OffScriptResult {
  std::int64_t revision = 0;
  std::vector<OffScriptStretch> stretches;
  std::vector<std::string> unscripted;
  std::vector<std::string> missing;
};

// A found stretch and the take text's stretch it was made from.
using FoundStretch = std::pair<OffScriptStretch, ScriptToolsStretch>;

template <>
struct JsonCodec<OffScriptRequest> {
  static Result<OffScriptRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<OffScriptStretch> {
  static Json write(const OffScriptStretch& s);
};
template <>
struct JsonCodec<OffScriptResult> {
  static Json write(const OffScriptResult& r);
};

namespace script_cuts {

// The stretches of the take texts (made from `project`) that clips play for at least half, that reach into the
// window from `from` to `to` (each bound open when absent), ordered stably by their first timeline range.
std::vector<FoundStretch> off_script_stretches_with_source(const std::vector<SharedTakeText>& takes,
                                                           const Project& project, std::optional<Time> from,
                                                           std::optional<Time> to);

// The takes whose transcript has words but reads no Script line, in take text order.
std::vector<std::string> unscripted(const std::vector<SharedTakeText>& takes);

// The paths of the media items the IDs name, in order; IDs that name no item are left out.
std::vector<std::string> media_paths(const std::vector<std::string>& ids, const Project& project);

Result<OffScriptResult, ServiceError> off_script(EngineService& service, const OffScriptRequest& request);

}  // namespace script_cuts
}  // namespace corvelin
