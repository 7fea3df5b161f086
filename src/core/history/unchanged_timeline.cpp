/*
 * Compares the tracks of two project revisions pairwise by position and stops at the first
 * difference.
 */
#include "core/history/unchanged_timeline.h"

#include <cstddef>
#include <vector>

namespace corvelin {

bool clips_and_transitions_unchanged(const Project& before, const Project& after) {
  const std::vector<const Track*> tracks_before = before.video_and_audio_tracks();
  const std::vector<const Track*> tracks_after = after.video_and_audio_tracks();
  if (tracks_before.size() != tracks_after.size()) return false;
  for (std::size_t i = 0; i < tracks_before.size(); ++i) {
    const Track& a = *tracks_before[i];
    const Track& b = *tracks_after[i];
    // The same address means both revisions share this track object, so its clips need no
    // comparison.
    if (&a == &b) continue;
    // The short fields come first, so clip lists are compared only when these agree.
    if (a.id != b.id || a.kind != b.kind || a.rippleMode != b.rippleMode || a.clips != b.clips ||
        a.transitions != b.transitions)
      return false;
  }
  return true;
}

}  // namespace corvelin
