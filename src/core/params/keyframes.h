#pragma once
// How keyframes drive a clip's settings: the easing curves, the value of a keyframe list at a time
// (colour-wheel hues going the short way round the circle), which parameter paths may be animated, and
// the edits that keep keyframes on the same frames of the media when a clip is moved, trimmed or
// retimed.
//
// Parameter paths are dot-separated: "audio.gainDB", "video.opacity", "video.crop.top",
// "video.transform.position", "video.effects.{effect id}.{key}", ... Keyframe times count from the
// clip's start.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/params/keyframe.h"
#include "core/params/param_value.h"
#include "core/time/time.h"

namespace corvelin {

// The same members, in the same order, as Interpolation: a keyframe's interpolation picks the easing
// of the segment that runs from it to the next keyframe.
enum class Easing { linear, easeIn, easeOut, easeInOut, hold };

Easing easing_of(Interpolation interpolation);

// The eased progress for a progress p, which is first clamped to 0..1 (NaN counts as 0). Hold gives 0
// everywhere: the value stays until the next keyframe.
double easing_apply(Easing easing, double p);

// The value between two parameter values at `amount` (0 gives `from`, 1 gives `to`): numbers, points and
// colours component by component; anything else (switches, texts, two different kinds) is `from` below
// an amount of 1 and `to` from there on.
ParamValue interpolate(const ParamValue& from, const ParamValue& to, double amount);

// The value of a keyframe list, in any order, at a time from the clip's start. Keyframes with equal
// times keep their list order; the first value holds before the first keyframe and the last after the
// last. With `hue` set, two numbers move as angles in degrees along the shorter arc and the result lies
// in [0, 360). None only for an empty list.
std::optional<ParamValue> value_at(std::span<const Keyframe> keyframes, Time t, bool hue);

namespace animatable_parameter {

// Whether keyframes may drive the path: "audio.gainDB", "video.opacity", the four crop sides, the
// transform's scale, position and rotation, and any path beginning "video.effects." or
// "audio.effects." (what follows is not checked). Case-sensitive.
bool is_known(std::string_view path);

}  // namespace animatable_parameter

// A clip's keyframes: parameter path to keyframe list.
using KeyframeMap = std::map<std::string, std::vector<Keyframe>>;

namespace keyframe_editing {

// What can still shape the clip between 0 and `duration`: per path, in time order, the last keyframe
// before 0, every keyframe from 0 to `duration` inclusive, and the first keyframe after `duration`.
// Paths left with no keyframes are dropped.
KeyframeMap pruned(const KeyframeMap& keyframes, Time duration);

// Every time multiplied by `factor` and put on the 48 kHz grid (halves away from zero).
KeyframeMap scaled(const KeyframeMap& keyframes, double factor);

// Every time moved by `delta`; nothing is dropped (pruning is a separate step).
KeyframeMap shifted(const KeyframeMap& keyframes, Time delta);

}  // namespace keyframe_editing

}  // namespace corvelin
