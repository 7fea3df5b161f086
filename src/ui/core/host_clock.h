#pragma once
// The monotonic clock that timers, throttles and the viewer read, and the delays timers wait.

#include <chrono>
#include <cstdint>

namespace corvelin::ui {

// An instant on the monotonic clock (the steady clock reads CLOCK_MONOTONIC); a test dispatcher keeps
// its own.
using Instant = std::chrono::steady_clock::time_point;

Instant host_now();

// How long to wait: whole seconds and nanoseconds below one second.
struct Delay {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;

  // Waits that callers compute can be anything: NaN and negatives wait nothing, and a wait beyond the
  // clock's range saturates.
  static Delay from_seconds(double seconds);
  static Delay from_milliseconds(std::int64_t milliseconds);
  static Delay from_nanoseconds(std::int64_t nanoseconds);

  // seconds × 10⁹ + nanoseconds, saturated at the largest 64-bit count.
  std::int64_t total_nanoseconds() const;

  friend bool operator==(const Delay&, const Delay&) = default;
};

// The instant a delay after another, saturated at the end of the clock.
Instant later(Instant from, Delay delay);

}  // namespace corvelin::ui
