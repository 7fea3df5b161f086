#pragma once
// The take clock: every time of a take (pictures, sound, verbs, boundaries) is read on it, in whole ticks of
// 1/48,000 s. One clock is shared by the UI, the engine, the writer threads and the capture sources, so any of
// them may read it at any moment.

#include "core/time/time.h"

namespace corvelin::record {

class TakeClock {
 public:
  virtual ~TakeClock() = default;
  virtual Time now() const = 0;
};

// Seconds on the take's grid: round(seconds × 48,000) × 14,700 flicks, halves away from zero; a count that is
// not finite is 0, and one beyond the range stops at the last whole tick.
Time take_time_of_seconds(double seconds);

// The host's monotonic clock (`host_seconds`) on the take's grid.
class HostClock final : public TakeClock {
 public:
  Time now() const override;
};

}  // namespace corvelin::record
