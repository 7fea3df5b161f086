#pragma once
// Keeping a review log true to the project as it keeps changing: pruning what no longer applies,
// following references across later edits, and dropping what the person has watched. Each returns
// whether the log changed; the review recorder decides when each runs and writes the log.

#include <vector>

#include "core/review/review_log.h"
#include "core/time/time.h"
#include "core/time/time_range.h"

namespace corvelin {

struct Project;

namespace review_upkeep {

// How far inside a clip's or transition's span a watched range must reach, unless a caller says otherwise.
inline constexpr Time default_watch_tolerance{Time::per_second / 2};

// Drops from every entry the transitions the project no longer has and, after an undo or a reload
// (`reverted`), the changed clips, transitions and removals whose objects are back to their fingerprints
// before the edit; lists the entry's clips the project no longer has as away; keeps only the before values
// still named; deletes the entries left empty. `added` is never shortened.
bool prune(ReviewLog& log, const Project& project, bool reverted);

// Carries the log's references across a step from `before` to `after`: the pieces and re-creations of
// referenced clips join their entries (not after an undo or a reload, `reverted`), clips now playing
// material of a referenced clip that a join took away join as changed, and removals whose anchor clip
// vanished are moved through the step's time map and pinned again. A step that leaves every referenced
// clip and anchor in place and (unless reverted) adds no clip returns at once.
bool follow(ReviewLog& log, const Project& before, const Project& after, bool reverted);

// Drops what the watched ranges showed: clips and transitions whose span, narrowed by the tolerance at
// both ends (or its middle, when shorter than twice the tolerance), lies inside one merged range, and
// removals that lie a quarter second inside one. Deletes the entries left empty.
bool mark_watched(ReviewLog& log, const std::vector<TimeRange>& watched, const Project& project,
                  Time tolerance = default_watch_tolerance);

}  // namespace review_upkeep

}  // namespace corvelin
