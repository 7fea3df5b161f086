/*
 * Limits request starts with a sliding window of start times and an optional blocked-until date,
 * both guarded by one mutex. A start is recorded in the same locked step that finds room for it,
 * and a caller that has slept checks everything again, since others may have taken the room. The
 * semaphore below is separate and shares no state with the limiter.
 */
#include "assets/http/rate_limiter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace corvelin {

SleepFor real_sleep() {
  return [](double seconds) {
    if (!(seconds > 0)) return;
    // One sleep lasts an hour at most; acquire loops, so a longer wait continues in further
    // sleeps.
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 3600.0)));
  };
}

RateLimiter::RateLimiter(std::string service, std::int64_t limit, double window, double max_wait, DateClock clock,
                         SleepFor sleep)
    : service_(std::move(service)),
      limit_(std::max<std::int64_t>(limit, 1)),  // a rule of 0 or less acts as one request a window
      window_(window),
      max_wait_(max_wait),
      clock_(std::move(clock)),
      sleep_(std::move(sleep)) {}

Result<void, AssetError> RateLimiter::acquire() {
  for (;;) {
    double wait = 0;
    {
      std::lock_guard lock(mutex_);
      Date now = clock_();
      if (blocked_until_ && blocked_until_->seconds > now.seconds) {
        wait = blocked_until_->seconds - now.seconds;
      } else {
        while (!starts_.empty() && !(now.seconds - starts_.front().seconds < window_)) starts_.pop_front();
        if (static_cast<std::int64_t>(starts_.size()) < limit_) {
          starts_.push_back(now);
          return {};
        }
        // Room appears when the oldest start leaves the window. With a limit of 2, a window of 10,
        // starts at 0 and 4 and now at 7, the wait is 10 - (7 - 0) = 3.
        wait = window_ - (now.seconds - starts_.front().seconds);
      }
    }
    // A NaN or endless wait is refused like any long one.
    if (!(wait <= max_wait_)) return unexpected(AssetError::rate_limited(service_, wait));
    sleep_(std::max(wait, 0.0));
  }
}

void RateLimiter::block_until(Date end) {
  if (!std::isfinite(end.seconds)) return;
  std::lock_guard lock(mutex_);
  if (!blocked_until_ || end.seconds > blocked_until_->seconds) blocked_until_ = end;
}

std::optional<Date> RateLimiter::blocked_until() const {
  std::lock_guard lock(mutex_);
  return blocked_until_;
}

void AsyncSemaphore::wait() {
  std::unique_lock lock(mutex_);
  if (permits_ > 0) {
    --permits_;
    return;
  }
  std::uint64_t ticket = next_ticket_++;
  waiting_.push_back(ticket);
  changed_.wait(lock, [&] { return std::find(waiting_.begin(), waiting_.end(), ticket) == waiting_.end(); });
}

void AsyncSemaphore::signal() {
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
      ++permits_;
      return;
    }
    // The permit passes straight to the oldest ticket without raising permits_, so a newcomer
    // cannot take it first. Waking every waiter lets the one whose ticket is gone find out.
    waiting_.pop_front();
  }
  changed_.notify_all();
}

}  // namespace corvelin
