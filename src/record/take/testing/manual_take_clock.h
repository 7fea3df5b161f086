#pragma once
// For tests: a take clock that stands still until the test moves it, so nothing waits for real time.

#include <atomic>
#include <cstdint>

#include "record/take/take_clock.h"

namespace corvelin::record {

class ManualTakeClock final : public TakeClock {
 public:
  explicit ManualTakeClock(Time now = Time{0}) : now_(now.flicks) {}
  Time now() const override { return Time{now_.load()}; }
  void set(Time now) { now_.store(now.flicks); }
  void advance(Time by) { now_.fetch_add(by.flicks); }

 private:
  std::atomic<std::int64_t> now_;
};

}  // namespace corvelin::record
