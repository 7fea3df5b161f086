#pragma once
// Where a track, or a clip or transition on it, sits in a project. Locations hold for the state of the
// project they were taken from: after tracks are added, removed or moved, take them afresh.

#include <cstddef>
#include <optional>

#include "core/model/track.h"
#include "core/time/time_range.h"

namespace corvelin {

// `kind` selects the list (video: the video tracks, audio: the audio tracks, layout and zoom: the look
// tracks) and `index` the position in it.
struct TrackLocation {
  TrackKind kind = TrackKind::video;
  std::size_t index = 0;

  friend bool operator==(const TrackLocation&, const TrackLocation&) = default;
};

// A clip, layout region or transition: its track's location and its index in that track's clip list
// (or transition list).
struct ItemLocation {
  TrackLocation track;
  std::size_t index = 0;

  friend bool operator==(const ItemLocation&, const ItemLocation&) = default;
};

// The stretches of the timeline where a clip holds its first frame (head) or last frame (tail).
struct HeldStretches {
  std::optional<TimeRange> head;
  std::optional<TimeRange> tail;

  friend bool operator==(const HeldStretches&, const HeldStretches&) = default;
};

}  // namespace corvelin
