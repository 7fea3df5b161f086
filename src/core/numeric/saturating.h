#pragma once
// Conversions and integer arithmetic that never leave the target range. A double outside the range of
// an integer type, or a signed sum or product that overflows, is undefined behaviour in C++; values
// read from files and messages can be anything, so every such step goes through these helpers:
// NaN becomes 0 and everything else is clamped to the nearest representable value.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace corvelin {

// The integer nearest in the direction of zero (like a cast), clamped to I's range; NaN gives 0.
template <class I>
  requires std::is_integral_v<I>
constexpr I saturating_cast(double x) noexcept {
  using L = std::numeric_limits<I>;
  if (x != x) return 0;
  // 2^digits: the first value above the range (exact in a double, unlike max itself for 64 bits).
  constexpr double above = static_cast<double>(L::max() / 2 + 1) * 2.0;
  if (x >= above) return L::max();
  if (x <= static_cast<double>(L::min())) return L::min();
  return static_cast<I>(x);
}

// x rounded to the nearest integer, halves away from zero, clamped to I's range; NaN gives 0.
template <class I>
  requires std::is_integral_v<I>
I round_half_away(double x) noexcept {
  return saturating_cast<I>(std::round(x));
}

// floor(x), clamped to I's range; NaN gives 0.
template <class I>
  requires std::is_integral_v<I>
I saturating_floor(double x) noexcept {
  return saturating_cast<I>(std::floor(x));
}

constexpr std::int64_t saturating_add(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return r;
}

constexpr std::int64_t saturating_sub(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r))
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return r;
}

constexpr std::int64_t saturating_mul(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r))
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  return r;
}

// A 128-bit intermediate brought back to 64 bits, clamped.
constexpr std::int64_t saturating_narrow(__int128 x) noexcept {
  if (x > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (x < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

}  // namespace corvelin
