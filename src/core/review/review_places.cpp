/*
 * Reduces a review diff to the clip ids and removed stretches that the edit history needs to place
 * a step, leaving transitions out, and registers that conversion as the history's comparison
 * function.
 */
#include "core/review/review_places.h"

#include <utility>

#include "core/review/review_diff.h"

namespace corvelin {

ReviewPlaces review_places(const Project& before, const Project& after) {
  ReviewChanges changes = review_diff::between(before, after);
  ReviewPlaces places;
  places.added = std::move(changes.added);
  places.changed = std::move(changes.changed);
  places.removals.reserve(changes.removals.size());
  for (ReviewRemoval& removal : changes.removals)
    places.removals.push_back({std::move(removal.trackID), removal.time, removal.duration});
  return places;
}

void install_review_places() { set_review_comparison(&review_places); }

}  // namespace corvelin
