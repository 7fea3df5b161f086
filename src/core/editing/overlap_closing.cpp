/*
 * Finds overlaps shorter than a millisecond on a track and closes them by moving the later clip's
 * head to the furthest end reached so far. Both scans go through the clips in list order, so they
 * rely on them being sorted by start.
 */
#include "core/editing/overlap_closing.h"

#include <algorithm>

#include "core/editing/track_editing.h"

namespace corvelin::editing {

namespace {

// A clip that ends at or before `running` is left alone, since trimming its head would leave
// nothing of it.
bool closes(const Clip& clip, Time running) {
  const Time overlap = running - clip.start;
  return overlap > Time{0} && overlap < Time{Time::per_millisecond} && end_of(clip) > running;
}

}  // namespace

void close_sub_millisecond_overlaps(Track& track) {
  if (track.clips.empty()) return;
  Time running = end_of(track.clips.front());
  for (std::size_t i = 1; i < track.clips.size(); ++i) {
    Clip& clip = track.clips[i];
    const Time end = end_of(clip);
    if (closes(clip, running)) clip_move_head(clip, running);
    running = std::max(running, end);
  }
}

bool has_sub_millisecond_overlap(const Track& track) {
  if (track.clips.empty()) return false;
  Time running = end_of(track.clips.front());
  for (std::size_t i = 1; i < track.clips.size(); ++i) {
    if (closes(track.clips[i], running)) return true;
    running = std::max(running, end_of(track.clips[i]));
  }
  return false;
}

}  // namespace corvelin::editing
