#pragma once
// How the clips and transitions of two revisions of a project correspond beyond their ids: clips joined
// away by through-edit joins, later pieces of split clips, clips deleted and made again under new ids,
// transitions deleted and added again, and how the edit moved time on the cut-mode tracks. Worked out
// once per comparison of an old and a new revision, then read by the review diff and the review log.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/model/project.h"
#include "core/review/review_placed.h"
#include "core/review/review_time_map.h"

namespace corvelin {

// Borrows from the two projects, which must outlive it unchanged; it owns the joined copy of the old
// revision that its old index points into, so it is moved but never copied.
struct ReviewDiffCorrespondence {
  ReviewDiffCorrespondence() = default;
  ReviewDiffCorrespondence(ReviewDiffCorrespondence&&) noexcept = default;
  ReviewDiffCorrespondence& operator=(ReviewDiffCorrespondence&&) noexcept = default;
  ReviewDiffCorrespondence(const ReviewDiffCorrespondence&) = delete;
  ReviewDiffCorrespondence& operator=(const ReviewDiffCorrespondence&) = delete;

  // The old revision with the joins applied; none when nothing was joined.
  std::optional<Project> joined_old;
  // The old revision's video and audio clips by id, with any joins applied; the new revision's.
  ReviewClipIndex old_index;
  ReviewClipIndex new_index;
  ReviewIdMap joins;                         // joined-away old id -> the old id that absorbed it
  ReviewIdMap splits;                        // new id -> the old clip it is a later piece of
  ReviewPieces pieces;                       // old id -> its later pieces, by new id
  ReviewIdMap recreated;                     // new id -> the vanished old clip it makes again
  ReviewIdSet cut_tracks;                    // the old revision's cut-mode video and audio tracks
  ReviewTimeMap time_map;                    // old timeline -> new timeline
  std::vector<ReviewDiffTakeCut> take_cuts;  // material no longer played, re-created clips left out
  ReviewTransitionIndex old_transitions;     // the old revision's (without joins)
  ReviewTransitionIndex new_transitions;
  ReviewIdMap transition_renames;  // new transition id -> the old one it makes again
  // (new clip id, joined-away old id): new clips that play material of a clip a join took away, ordered
  // by the new id and then the old one.
  std::vector<std::pair<std::string, std::string>> carriers;

  static ReviewDiffCorrespondence create(const Project& old_project, const Project& new_project);

  // How many correspondences this process has built: quiet steps must build none, which tests and
  // benchmarks check.
  static std::uint64_t builds();
};

}  // namespace corvelin
