#pragma once
// How long the package writer waits for a segment's movies to finish: a movie whose file stands still for
// `stall`, or a segment still finishing after `overall`, is kept as it stands. The defaults are the recording
// room's.

#include <chrono>

namespace corvelin::record {

struct FinishLimits {
  std::chrono::milliseconds stall{10'000};
  std::chrono::milliseconds overall{60'000};
  friend bool operator==(const FinishLimits&, const FinishLimits&) = default;
};

}  // namespace corvelin::record
