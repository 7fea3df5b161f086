/*
 * Turns waits given in seconds, milliseconds or nanoseconds into whole seconds plus a remainder
 * below one second, and adds them to instants, clamping at the range's end instead of wrapping.
 */
#include "ui/core/host_clock.h"

#include <cmath>
#include <limits>

#include "core/numeric/saturating.h"

namespace corvelin::ui {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

}  // namespace

Instant host_now() { return std::chrono::steady_clock::now(); }

Delay Delay::from_seconds(double seconds) {
  // Written as a negation so that NaN, for which every comparison is false, also returns the zero
  // delay.
  if (!(seconds > 0)) return {};
  double whole = std::floor(seconds);
  auto nanos = saturating_cast<std::int64_t>(std::round((seconds - whole) * 1e9));
  Delay delay{saturating_cast<std::uint64_t>(whole), 0};
  // For 1.9999999999 the fraction rounds to 1,000,000,000 ns, so the delay becomes 2 s and 0 ns.
  if (nanos >= kNanosPerSecond) {
    // Rounding the fraction reached the next second.
    if (delay.seconds < std::numeric_limits<std::uint64_t>::max()) ++delay.seconds;
    nanos = 0;
  }
  delay.nanoseconds = static_cast<std::uint32_t>(nanos);
  return delay;
}

Delay Delay::from_milliseconds(std::int64_t milliseconds) {
  return from_nanoseconds(saturating_mul(milliseconds, 1'000'000));
}

Delay Delay::from_nanoseconds(std::int64_t nanoseconds) {
  if (nanoseconds <= 0) return {};
  return {static_cast<std::uint64_t>(nanoseconds / kNanosPerSecond),
          static_cast<std::uint32_t>(nanoseconds % kNanosPerSecond)};
}

std::int64_t Delay::total_nanoseconds() const {
  return saturating_narrow(static_cast<__int128>(seconds) * kNanosPerSecond + nanoseconds);
}

Instant later(Instant from, Delay delay) {
  // Two 64-bit counts can overflow when added, so the sum is made in 128 bits and then narrowed.
  auto since_start =
      static_cast<__int128>(std::chrono::duration_cast<std::chrono::nanoseconds>(from.time_since_epoch()).count());
  auto nanos = saturating_narrow(since_start + delay.total_nanoseconds());
  return Instant(std::chrono::duration_cast<Instant::duration>(std::chrono::nanoseconds(nanos)));
}

}  // namespace corvelin::ui
