#pragma once
// What an edit did, as a person reviewing it sees it: the clips it added or changed, the transitions
// it added or changed, the stretches it took away (pinned to the clips that now surround them), and
// how each changed or removed object looked before. Built on the correspondence of the two revisions,
// so joins, splits and re-created clips are not mistaken for changes; shifts within 2 ms are no change.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/review/review_placed.h"
#include "core/review/review_records.h"
#include "core/time/time.h"

namespace corvelin {

struct Project;
struct Track;

namespace review_diff {

// Every clip of the video tracks, then the audio tracks, by id; a later clip of an id replaces an
// earlier one. Layout and zoom tracks are left out.
ReviewClipIndex index(const Project& project);
// The transitions of the same tracks, the same way.
ReviewTransitionIndex transitions_in(const Project& project);
// The clip without its identity and placement: id empty, no name, start, duration and source start 0,
// no link group, keyframes and tags emptied, and sound fades 0. Equal signatures play the same material
// the same way.
Clip signature(const Clip& clip);
// signature(a) == signature(b), without making the two copies.
bool same_signature(const Clip& a, const Clip& b);
// The signature with a title's entry and exit animations removed, so that the pieces of a split title
// that animate differently still match.
Clip text_neutral_signature(const Clip& clip);

// The changes between an old and a new revision.
ReviewChanges between(const Project& old_project, const Project& new_project);

// The removals sorted stably by (track, time), each folded into the one kept before it when both are on
// one track within 2 ms: durations add up and the ids of `from` join, each once.
std::vector<ReviewRemoval> merged(const std::vector<ReviewRemoval>& removals);

// The removal pinned in the project: anchored at the start of the first clip of its track that starts
// no earlier than 2 ms before it, else at the end of the last clip that ends no later than 2 ms after
// it, else unanchored; the offset is the removal's time less that edge.
ReviewRemoval pinned(const ReviewRemoval& removal, const Project& project);

// Clips by id as the project's own lookup finds them: video tracks, then audio tracks, the first of an
// id wins. Borrows from the project.
using ReviewFirstClips = std::unordered_map<std::string_view, const Clip*>;
ReviewFirstClips first_clips(const Project& project);
// Where a transition cuts: the end of its from-clip, else the start of its to-clip; none when the
// clips do not name clips.
std::optional<Time> cut_point(const Transition& transition, const ReviewFirstClips& clips);

}  // namespace review_diff

// Pins many removals in one project, each in logarithmic time: the tracks are indexed once.
class ReviewPins {
 public:
  static ReviewPins create(const Project& project);
  ReviewRemoval pinned(const ReviewRemoval& removal) const;

 private:
  struct TrackIndex {
    const Track* track = nullptr;
    std::vector<std::pair<Time, std::size_t>> by_start;  // latest start first
    std::vector<std::size_t> first_index;                // least clip index among by_start[0..i]
    std::vector<std::pair<Time, std::size_t>> by_end;    // earliest end first
    std::vector<std::size_t> last_index;                 // greatest clip index among by_end[0..i]
  };
  std::unordered_map<std::string_view, TrackIndex> tracks_;  // the first track of an id
};

}  // namespace corvelin
