#pragma once
// The time animations are drawn at: the time since a moment the caller keeps, as whole seconds and
// nanoseconds.

#include <cstdint>

namespace corvelin::app::timeline_view {

struct Clock {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;

  double value() const { return static_cast<double>(seconds) + static_cast<double>(nanos) / 1e9; }
};

}  // namespace corvelin::app::timeline_view
