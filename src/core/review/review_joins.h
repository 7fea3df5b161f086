#pragma once
// Through-edit joins seen from the review: an edit that joined a clip with the clip after it leaves the
// second id gone although nothing visible was removed. Replaying those joins on the old revision lets
// the comparison see the joined clip where the edit made it.

#include <map>
#include <optional>
#include <string>

#include "core/model/project.h"
#include "core/review/review_placed.h"

namespace corvelin {

struct ReviewDiffJoins {
  // The old revision with the clips of every track where a join was found replaced by its joined clips;
  // none when nothing was joined, for then the old revision stands as it is.
  std::optional<Project> project;
  // Absorbed old clip id -> id of the first clip of its run, which absorbed it.
  ReviewIdMap joins;

  // Joins runs of old clips whose ids are gone in the new revision into the clip before them, as long
  // as the joiner accepts each pair and some new clip on the track (a clip the old one does not have, or
  // the run's first clip itself) still plays the material on both sides of the cut. The joiner works on a
  // copy with every track unlocked and without the transitions the new revision no longer has.
  static ReviewDiffJoins create(const Project& old_project, const Project& new_project,
                                const ReviewClipIndex& old_index, const ReviewClipIndex& new_index);
};

}  // namespace corvelin
