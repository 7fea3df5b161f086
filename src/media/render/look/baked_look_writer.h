#pragma once
// Turning a baked clip's sampled poses into ordinary clip data: its static placement, keyframes for every
// placement setting that changes (only the samples a linear track needs), and the standard rounded-corner, border
// and drop-shadow effects with their own keyframes. Also the cut of a project copy to a time range before a ranged
// bake. Everything works on the bake's private copy; nothing is saved or journalled.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/look/layout.h"
#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/params/param_value.h"
#include "core/time/time.h"
#include "media/render/look/look_baker.h"

namespace corvelin::look_baker {

// Parameter values at times from a clip's start, in time order.
using ParamSamples = std::vector<std::pair<Time, ParamValue>>;
// How far apart two values of a parameter are.
using ParamDistance = std::function<double(const ParamValue&, const ParamValue&)>;

// Rewrites `clip` from its poses (in time order): pose 0 gives the static placement, the settings that change get
// linear keyframes, and with a layout source the clip's own corner, border and shadow effects are replaced by the
// baked ones. An opacity the clip already keyframes is left as it is. Without poses the clip is left unchanged.
// Returns the number of keyframes written.
std::uint64_t write(const LookBakerPoses& poses, Clip& clip, std::optional<LayoutSource> source);

// The samples a linear keyframe track needs: a sample is dropped when the line from the last kept sample to the
// next one passes within 1e-7 of it. The first and last are always kept.
ParamSamples simplified(const ParamSamples& samples, const ParamDistance& distance);

// Distances: of two numbers (a side that is no number counts as 0), and of two points (the larger difference of
// their components; 0 unless both are points).
double number_distance(const ParamValue& a, const ParamValue& b);
double point_distance(const ParamValue& a, const ParamValue& b);

// Between two values at x (0 gives a, 1 gives b): numbers and points straight along the line; any other pair is a
// below one half and b from there.
ParamValue lerp(const ParamValue& a, const ParamValue& b, double x);

// The project cut at both ends of [start, start + duration) on every unlocked track, keeping only what overlaps
// the range (in place, nothing shifted), the media its clips use or that may back a picture backdrop, and the
// markers within the range, ends included.
Project trimmed(const Project& project, Time start, Time duration);

}  // namespace corvelin::look_baker
