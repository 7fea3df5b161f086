#pragma once
// Differences below half a millisecond in place and trim are rounding noise, not changes: the whole
// edit history compares times this way.

#include <cstdint>

#include "core/numeric/saturating.h"
#include "core/time/time.h"

namespace corvelin {

inline constexpr std::int64_t kPlaceToleranceFlicks = 352'800;

// True when the two times are closer than the tolerance.
constexpr bool same_place(Time a, Time b) {
  const std::int64_t d = saturating_sub(a.flicks, b.flicks);
  return d > -kPlaceToleranceFlicks && d < kPlaceToleranceFlicks;
}

// True when a difference of times is the tolerance or more in either direction.
constexpr bool place_differs(Time difference) { return !same_place(difference, Time{}); }

}  // namespace corvelin
