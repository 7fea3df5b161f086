#pragma once
// The review diff as the edit history's view of where a step happened: the clips it added and changed
// and the stretches it removed.

#include "core/history/edit_place.h"

namespace corvelin {

// The places the review diff finds between two projects.
ReviewPlaces review_places(const Project& before, const Project& after);

// Makes the edit history place its steps through the review diff from now on. Programs that record
// history call it once at start-up.
void install_review_places();

}  // namespace corvelin
