#pragma once
// How the clips and transitions of two revisions of a project correspond beyond their ids: clips joined
// away by through-edit joins, later pieces of split clips, clips deleted and made again under new ids,
// transitions deleted and added again, and how the edit moved time on the cut-mode tracks. Worked out
// once per comparison of an old and a new revision, then read by the review diff and the review log.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/review/review_placed.h"
#include "core/review/review_time_map.h"

namespace corvelin {

struct Project;

struct ReviewDiffCorrespondence {
  // The old revision's video and audio clips by id, with any joins applied; the new revision's.
  ReviewClipIndex old_index;
  ReviewClipIndex new_index;
  std::map<std::string, std::string> joins;         // joined-away old id -> the old id that absorbed it
  std::map<std::string, std::string> splits;        // new id -> the old clip it is a later piece of
  std::map<std::string, std::vector<Clip>> pieces;  // old id -> its later pieces, by new id
  std::map<std::string, std::string> recreated;     // new id -> the vanished old clip it makes again
  std::set<std::string> cut_tracks;                 // the old revision's cut-mode video and audio tracks
  ReviewTimeMap time_map;                           // old timeline -> new timeline
  std::vector<ReviewDiffTakeCut> take_cuts;         // material no longer played, re-created clips left out
  ReviewTransitionIndex old_transitions;            // the old revision's (without joins)
  ReviewTransitionIndex new_transitions;
  std::map<std::string, std::string> transition_renames;  // new transition id -> the old one it makes again
  // (new clip id, joined-away old id): new clips that play material of a clip a join took away, ordered
  // by the new id and then the old one.
  std::vector<std::pair<std::string, std::string>> carriers;

  static ReviewDiffCorrespondence create(const Project& old_project, const Project& new_project);
};

}  // namespace corvelin
