#pragma once
// "keyframes": what is animated on given clips, parameter by parameter: the first and last keyframe, the values
// at the clip's first and last frame, whether it changes at all, and (unless a summary is asked for) every
// keyframe. A read-out before setKeyframes; it changes nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "core/json/json_codec.h"
#include "core/params/keyframe.h"
#include "core/params/param_value.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;

struct KeyframesRequest {
  std::vector<std::string> clipIDs;
  std::optional<std::vector<std::string>> parameters;
  bool summary = false;
};

struct KeyframeListing {
  Time time;      // timeline
  Time clipTime;  // from the clip's start
  ParamValue value;
  Interpolation interpolation = Interpolation::easeInOut;
};

struct AnimatedParameter {
  std::string parameter;
  std::int64_t count = 0;
  Time first;
  Time last;
  ParamValue firstValue;
  ParamValue lastValue;
  ParamValue atStart;
  ParamValue atEnd;
  bool constant = true;
  std::optional<std::vector<KeyframeListing>> keyframes;  // none in a summary
};

struct ClipKeyframes {
  std::string clipID;
  std::string track;
  Time start;
  Time end;
  std::string content;
  std::vector<AnimatedParameter> parameters;
  std::vector<std::string> notAnimated;
};

struct KeyframesResult {
  std::int64_t revision = 0;
  std::vector<ClipKeyframes> clips;
  bool summary = false;
};

template <>
struct JsonCodec<KeyframesRequest> {
  static Result<KeyframesRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<KeyframesResult> {
  static Json write(const KeyframesResult& r);
};

namespace keyframes_op {

// Whether `parameter` is `name` or lies under it ("video.crop" covers "video.crop.left").
bool matches(std::string_view parameter, std::string_view name);
// Whether a requested name can cover an animated parameter: one of them, a group above them, or the effects.
bool could_be_animated(std::string_view name);

Result<KeyframesResult, ServiceError> keyframes(EngineService& service, const KeyframesRequest& request);

}  // namespace keyframes_op
}  // namespace corvelin
