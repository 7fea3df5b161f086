#pragma once
// The stages the render planner runs per track and per stretch of time: where transitions sit, how far they
// stretch the clips beside them, how segments pack onto decoder lanes, which layers are on screen at a time,
// and when two sound clips join without a seam.

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/model/clip.h"
#include "core/model/track.h"
#include "core/params/effect.h"
#include "core/time/time.h"
#include "media/plan/planned_segment.h"
#include "media/plan/render_plan.h"

namespace corvelin::render::render_planner {

// A clip that takes part in the stacks, over its span with extensions.
struct PlannedClip {
  Clip clip;
  std::size_t track = 0;  // video track index
  Time start;
  Time duration;
};

// How far clips reach past their own edges because of transitions, by clip id.
struct Extensions {
  std::map<std::string, Time, std::less<>> before;
  std::map<std::string, Time, std::less<>> after;
};

// The lanes of a clip's picture and matte segments.
struct ClipLanes {
  std::optional<std::size_t> lane;
  std::optional<std::size_t> matte_lane;
};
using LaneMap = std::map<std::string, ClipLanes, std::less<>>;

// The track's transitions that have a window, sorted by window start (equal starts in track order).
std::vector<TransitionRef> transition_windows(const Track& track, std::size_t track_index);

// The extensions of the clips that a window over a cut joins: the outgoing clip reaches to the window's end,
// the incoming one back to its start. Windows naming one side only extend nothing.
Extensions extensions(const Track& track, std::span<const TransitionRef> windows);

// Packs the segments greedily onto lanes, by start and then list order: a segment takes the lowest lane that
// has ended by its start and carries the same transparency and lane key. Sets each `lane`; gives the count.
std::size_t assign_tracks(std::vector<PlannedSegment>& segments);

// The stack nodes of one video track at time t: the clips covering t, with the transitions running at t
// nested around the nodes they join.
std::vector<StackNode> nodes(Time t, std::span<const PlannedClip> clips, std::span<const TransitionRef> windows,
                             const LaneMap& lanes);

// Whether the later clip b continues the earlier clip a without a seam: the same media, touching, playing
// on at the same speed, with the same sound settings and no fades or gain keyframes between them.
bool is_seamless(const Clip& a, const Clip& b);

// A span of timeline time played at `speed`, as media time on the 48 kHz grid (halves away from zero).
Time media_time(Time span, double speed);

// A copy with an empty id, so effect lists compare by what they do.
Effect effect_without_id(const Effect& effect);

}  // namespace corvelin::render::render_planner
