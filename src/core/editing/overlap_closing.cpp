#include "core/editing/overlap_closing.h"

#include <algorithm>

#include "core/editing/track_editing.h"

namespace corvelin::editing {

void close_sub_millisecond_overlaps(Track& track) {
  if (track.clips.empty()) return;
  Time running = end_of(track.clips.front());
  for (std::size_t i = 1; i < track.clips.size(); ++i) {
    Clip& clip = track.clips[i];
    const Time end = end_of(clip);
    const Time overlap = running - clip.start;
    if (overlap > Time{0} && overlap < Time{Time::per_millisecond} && end > running) clip_move_head(clip, running);
    running = std::max(running, end);
  }
}

}  // namespace corvelin::editing
