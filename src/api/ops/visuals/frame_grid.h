#pragma once
// The project's frame grid as visuals and graphics are placed on it: one frame in whole flicks, and a time
// rounded to the nearest frame boundary (halves away from zero).

#include <cstdint>

#include "core/time/time.h"

namespace corvelin {

struct Project;

namespace visuals {

// (denominator × flicks a second + numerator / 2) / numerator; 1 for a rate that is not positive.
std::int64_t frame_length(const Project& project);
Time to_frames(Time t, std::int64_t frame);

}  // namespace visuals
}  // namespace corvelin
