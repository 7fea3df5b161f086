#pragma once
// Rounding at a cut can leave a clip starting a hair before the clip it follows ends. Edits that put
// clips down at computed times close such overlaps on the tracks they changed.

#include "core/model/track.h"

namespace corvelin::editing {

// A clip that starts less than a millisecond before the latest end seen so far on the track, and ends
// after it, has its head moved to that end (keeping its own end). Longer overlaps, and clips lying
// inside an earlier one, stay for the validator to judge.
void close_sub_millisecond_overlaps(Track& track);
// Whether close_sub_millisecond_overlaps would move a clip of the track (asked first, so a track shared
// with an earlier revision is not copied for nothing).
bool has_sub_millisecond_overlap(const Track& track);

}  // namespace corvelin::editing
