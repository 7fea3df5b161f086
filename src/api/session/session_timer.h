#pragma once
// A timer thread that runs an action for a session a moment after the last poke: the autosave a second
// after a burst of changes, the analysis watch. The thread holds only a weak reference, so it never keeps
// a session alive; a failed action runs again after the retry delay unless a poke comes first. Time comes
// from a clock that tests replace, so nothing here needs a test to sleep.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace corvelin::session {

using TimerClock = std::chrono::steady_clock;

// The time source of timers. `wait` waits on the signal's condition until `due` (without limit when none)
// or a wake-up, whichever comes first; it may return early.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimerClock::time_point now() const = 0;
  virtual void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                    std::optional<TimerClock::time_point> due) = 0;
};

// The machine's monotonic clock.
std::shared_ptr<Clock> steady_clock();

// A clock that moves only when told. Its waiters look at it again every millisecond of real time, so a
// move is seen without the clock knowing who waits.
class ManualClock final : public Clock {
 public:
  TimerClock::time_point now() const override;
  void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
            std::optional<TimerClock::time_point> due) override;
  void advance(double seconds);

 private:
  mutable std::mutex mutex_;
  TimerClock::time_point now_{};
};

// One timer's state: when it fires next and whether it was stopped. One thread serves one signal.
class TimerSignal : public std::enable_shared_from_this<TimerSignal> {
 public:
  explicit TimerSignal(std::shared_ptr<Clock> clock);
  TimerSignal(const TimerSignal&) = delete;
  TimerSignal& operator=(const TimerSignal&) = delete;

  // Fires `delay` from now, replacing any earlier due time (repeated pokes push the deadline out).
  // A negative or not-a-number delay counts as 0.
  void poke(double delay_seconds);
  // Ends the thread at once; a pending firing does not run.
  void stop();
  // Whether a firing is due (a poke or a retry waits).
  bool pending() const;

  // Starts the thread. Each firing turns `owner` into a strong reference (ending when it is gone) and
  // runs `action`, which answers whether it succeeded; after a failure the timer fires again
  // `retry_after()` seconds later unless a poke set a new due time meanwhile. `action` answers nothing
  // (ends the thread) when the owner is closed.
  template <class Owner>
  static void run(const std::shared_ptr<TimerSignal>& signal, std::weak_ptr<Owner> owner,
                  std::function<std::optional<bool>(Owner&)> action, std::function<double(Owner&)> retry_after) {
    signal->start([owner = std::move(owner), action = std::move(action),
                   retry_after = std::move(retry_after)]() -> std::optional<double> {
      const std::shared_ptr<Owner> strong = owner.lock();
      if (!strong) return std::nullopt;
      const std::optional<bool> ok = action(*strong);
      if (!ok) return std::nullopt;
      if (*ok) return -1.0;
      const double retry = retry_after(*strong);
      return retry > 0 ? retry : 0.0;  // negative and not-a-number alike
    });
  }

 private:
  // `fire` answers nothing to end the thread, a negative number after success, else the retry delay.
  void start(std::function<std::optional<double>()> fire);
  void loop(const std::function<std::optional<double>()>& fire);
  TimerClock::time_point after(double seconds) const;

  std::shared_ptr<Clock> clock_;
  mutable std::mutex mutex_;
  std::condition_variable condition_;
  std::optional<TimerClock::time_point> due_;
  bool stop_ = false;
  // Bumped by every poke, so a failed action does not overwrite a due time set while it ran.
  std::uint64_t pokes_ = 0;
};

}  // namespace corvelin::session
