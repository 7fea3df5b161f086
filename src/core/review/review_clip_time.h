#pragma once
// How the review compares times and finds a clip's material: two times agree within 2 ms, and a clip's
// source length and positions are whole 48 kHz samples. Every rule of the review diff uses these, so the
// tolerance and the rounding are the same everywhere.

#include <cstdint>

#include "core/time/time.h"

namespace corvelin {

struct Clip;

namespace review_time {

inline constexpr Time tolerance{1'411'200};  // 2 ms

// True when the two times differ by at most the tolerance.
constexpr bool agree(Time a, Time b) {
  const std::int64_t d = saturating_sub(a.flicks, b.flicks);
  return d >= -tolerance.flicks && d <= tolerance.flicks;
}

// The source time a clip plays: 0 for a freeze frame, else its duration times its speed, on the 48 kHz grid.
Time source_length(const Clip& clip);
// sourceStart plus the source length.
Time source_end(const Clip& clip);
// Where the clip shows the source time x: its start plus the source distance from sourceStart at the
// clip's speed; a freeze frame, or a clip whose speed is not above 0, shows every source time at its start.
Time timeline_position(const Clip& clip, Time x);
// The clip's sound fades; 0 without sound settings.
Time fade_in(const Clip& clip);
Time fade_out(const Clip& clip);

}  // namespace review_time

}  // namespace corvelin
