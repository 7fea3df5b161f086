/*
 * Runs an action on a detached thread once its due time has passed. Pokes, stops and retries
 * change shared state under the signal's mutex, and the thread rechecks that state after each
 * wake-up, so early returns from a clock's wait do no harm.
 */
#include "api/session/session_timer.h"

#include <cmath>
#include <thread>

namespace corvelin::session {
namespace {

class SteadyClock final : public Clock {
 public:
  TimerClock::time_point now() const override { return TimerClock::now(); }
  void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
            std::optional<TimerClock::time_point> due) override {
    if (due) {
      condition.wait_until(lock, *due);
    } else {
      condition.wait(lock);
    }
  }
};

}  // namespace

std::shared_ptr<Clock> steady_clock() { return std::make_shared<SteadyClock>(); }

TimerClock::time_point ManualClock::now() const {
  std::lock_guard guard(mutex_);
  return now_;
}

void ManualClock::wait(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                       std::optional<TimerClock::time_point>) {
  // Ignores the due time, which is in manual time and means nothing to a real wait; the caller's
  // loop compares it with now() again.
  condition.wait_for(lock, std::chrono::milliseconds(1));
}

void ManualClock::advance(double seconds) {
  std::lock_guard guard(mutex_);
  now_ += std::chrono::duration_cast<TimerClock::duration>(std::chrono::duration<double>(seconds));
}

TimerSignal::TimerSignal(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

TimerClock::time_point TimerSignal::after(double seconds) const {
  if (!(seconds > 0)) seconds = 0;  // negative and not-a-number alike
  return clock_->now() + std::chrono::duration_cast<TimerClock::duration>(std::chrono::duration<double>(seconds));
}

void TimerSignal::poke(double delay_seconds) {
  const TimerClock::time_point due = after(delay_seconds);
  std::lock_guard guard(mutex_);
  due_ = due;
  ++pokes_;
  condition_.notify_all();
}

void TimerSignal::stop() {
  std::lock_guard guard(mutex_);
  stop_ = true;
  // Cleared so that pending() answers false from here on.
  due_.reset();
  condition_.notify_all();
}

bool TimerSignal::pending() const {
  std::lock_guard guard(mutex_);
  return due_.has_value();
}

void TimerSignal::start(std::function<std::optional<double>()> fire) {
  {
    std::lock_guard guard(mutex_);
    stop_ = false;
  }
  // The thread keeps the signal, never the session: it ends when stopped or when the session is gone.
  std::thread([self = shared_from_this(), fire = std::move(fire)] { self->loop(fire); }).detach();
}

void TimerSignal::loop(const std::function<std::optional<double>()>& fire) {
  while (true) {
    std::uint64_t pokes_before = 0;
    {
      std::unique_lock lock(mutex_);
      while (!stop_ && !(due_ && *due_ <= clock_->now())) clock_->wait(lock, condition_, due_);
      if (stop_) return;
      // Cleared before the action runs, so a due time found afterwards must come from a poke made
      // meanwhile.
      due_.reset();
      pokes_before = pokes_;
    }
    // Runs without the mutex, so the action itself may poke or stop this signal.
    const std::optional<double> outcome = fire();
    if (!outcome) return;
    // After a success due_ stays as it is: a poke made during the action still fires.
    if (*outcome < 0) continue;
    const TimerClock::time_point retry = after(*outcome);
    std::lock_guard guard(mutex_);
    // With pokes_ at 3 before the action and 4 after it, the retry is dropped and the poke's due
    // time stands.
    if (pokes_ == pokes_before && !due_) due_ = retry;
  }
}

}  // namespace corvelin::session
