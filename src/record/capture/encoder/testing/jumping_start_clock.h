#pragma once
// For tests: a start clock that jumps to the deadline when nothing wakes it within a moment, so a source's 30 s
// wait for its encoder ends at once.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "record/capture/encoder/encoder_start.h"

namespace corvelin::record {

class JumpingStartClock final : public StartClock {
 public:
  TimePoint now() override { return TimePoint(std::chrono::nanoseconds(nanos_.load())); }
  void wait_until(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, TimePoint until) override {
    if (wake.wait_for(lock, std::chrono::milliseconds(200)) == std::cv_status::timeout)
      nanos_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count());
  }

 private:
  std::atomic<std::int64_t> nanos_{0};
};

}  // namespace corvelin::record
