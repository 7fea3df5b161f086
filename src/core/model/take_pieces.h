#pragma once
// Where a stretch of a take's own time sits on the project's timeline, through the clips that place
// the take's media on tracks.

#include <optional>
#include <vector>

#include "core/model/project.h"
#include "core/production/production_take.h"
#include "core/time/time_range.h"

namespace corvelin {

struct ProductionTakeTimelinePiece {
  TimeRange take_range;      // the piece's span in take time
  TimeRange timeline_range;  // the same span on the timeline
  TimeRange clip_range;      // start and duration of the whole clip carrying it

  friend bool operator==(const ProductionTakeTimelinePiece&, const ProductionTakeTimelinePiece&) = default;
};

// The pieces of take time [start, start + duration) on the timeline. The media tried are the take's
// voice media, then its media in order; the first one that has enabled clips on the video tracks (or,
// failing those, the audio tracks) is the only one used, even when its clips yield nothing. Clips are
// taken in order of start; a clip whose media item has no offset in the take, whose speed is not above
// 0, that is a freeze frame or that misses the range gives no piece. The timeline side lies on the
// 48 kHz grid from the clip's start. Overlapping clips give overlapping pieces.
std::vector<ProductionTakeTimelinePiece> timeline_pieces(const ProductionTake& take, Time start, Time duration,
                                                         const Project& project);

// The clips that carry one take, resolved once, so that many stretches of the same take are placed without
// going through the project's tracks for each of them.
struct TakeClip {
  Time start;
  Time duration;
  Time sourceStart;
  double speed = 1.0;
  bool freezeFrame = false;
  std::optional<Time> offset;  // the media item's offset in the take; none when the item is not the take's
};
struct TakeClips {
  std::vector<TakeClip> clips;  // in order of start
};

TakeClips take_clips(const ProductionTake& take, const Project& project);
std::vector<ProductionTakeTimelinePiece> timeline_pieces(const TakeClips& clips, Time start, Time duration);

}  // namespace corvelin
