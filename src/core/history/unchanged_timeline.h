#pragma once
// Whether a step left every clip and transition where it was: the video and audio tracks of both revisions
// are the same tracks in the same order (same ids and ripple modes), each pair either shared by the two
// revisions or holding equal clips and transitions. Track switches, names, markers, media and settings may
// differ. A shared track is taken as equal without a look inside, so a step that touched one track pays
// for comparing that track alone. The comparisons of a step's clips use it to skip indexing every clip
// of a project when the step changed none.

#include "core/model/project.h"

namespace corvelin {

bool clips_and_transitions_unchanged(const Project& before, const Project& after);

}  // namespace corvelin
