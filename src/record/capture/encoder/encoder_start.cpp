/*
 * Hands one answer from an encoder thread to the thread that waits for it, and keeps a failed
 * status for later reading. An answer and a closed sender both wake the waiter, which checks its
 * conditions again under the channel's mutex.
 */
#include "record/capture/encoder/encoder_start.h"

#include <utility>

namespace corvelin::record {
namespace {

class SteadyStartClock final : public StartClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void wait_until(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, TimePoint until) override {
    wake.wait_until(lock, until);
  }
};

}  // namespace

std::shared_ptr<StartClock> steady_start_clock() {
  static const auto clock = std::make_shared<SteadyStartClock>();
  return clock;
}

void StartChannel::send(Result<void, std::string> value) {
  const std::lock_guard lock(mutex_);
  // An ok followed by an error stays ok.
  if (!answer_) answer_ = std::move(value);
  answered_.notify_all();
}

void StartChannel::close() {
  const std::lock_guard lock(mutex_);
  sender_gone_ = true;
  answered_.notify_all();
}

std::optional<Result<void, std::string>> StartChannel::wait(StartClock& clock, std::chrono::seconds limit) {
  std::unique_lock lock(mutex_);
  // The deadline is fixed once, so an early wake can't lengthen the wait.
  const auto deadline = clock.now() + limit;
  while (!answer_ && !sender_gone_ && clock.now() < deadline) clock.wait_until(answered_, lock, deadline);
  // An answer sent just before the channel closed is still returned.
  return answer_;
}

void EncoderErrorSlot::set(av::EncodeStatus status) {
  const std::lock_guard lock(mutex_);
  status_ = status;
}

std::optional<av::EncodeStatus> EncoderErrorSlot::get() {
  const std::lock_guard lock(mutex_);
  return status_;
}

}  // namespace corvelin::record
