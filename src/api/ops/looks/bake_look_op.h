#pragma once
// "bakeLook": a hand-off copy of the project in which the look (canvas style, layout, zoom) is carried by a
// backdrop plate and plain clips and keyframes that other tools follow. The render seam bakes; this operation
// picks the range and the file names, writes the plate and the copy, and never touches the open project nor
// replaces a file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time.h"
#include "core/time/time_range.h"

namespace corvelin {

class EngineService;

struct BakeLookRequest {
  std::optional<std::string> output{};  // absolute, "~/" or relative to the project folder
  std::optional<Time> from{};
  std::optional<Time> to{};

  static Result<BakeLookRequest, DecodeError> from_json(const Json& j);

  friend bool operator==(const BakeLookRequest&, const BakeLookRequest&) = default;
};

struct BakeLookResult {
  std::string path;
  std::optional<std::string> plate;
  std::uint64_t revision = 0;
  std::optional<TimeRange> range;
  std::uint64_t clips = 0;
  std::uint64_t keyframes = 0;
  std::vector<std::string> warnings;

  friend bool operator==(const BakeLookResult&, const BakeLookResult&) = default;
};

template <>
struct JsonCodec<BakeLookRequest> {
  static Result<BakeLookRequest, DecodeError> read(const Json& j) { return BakeLookRequest::from_json(j); }
};
template <>
struct JsonCodec<BakeLookResult> {
  static Json write(const BakeLookResult& result);
};

namespace bake_look_op {

Result<BakeLookResult, ServiceError> bake_look(EngineService& service, const BakeLookRequest& request);

}  // namespace bake_look_op
}  // namespace corvelin
