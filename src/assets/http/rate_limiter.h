#pragma once
// A provider's request rate: at most `limit` starts within any `window` seconds, plus a block a service can
// impose ("wait until then"). A caller whose wait would exceed `max_wait` is refused at once and leaves no
// trace; otherwise it sleeps (through the injected sleep, never holding the lock) and tries again.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "assets/asset_error.h"
#include "core/result.h"
#include "core/time/date.h"

namespace corvelin {

// Sleeps for a number of seconds; tests hand one that moves their clock instead.
using SleepFor = std::function<void(double seconds)>;
SleepFor real_sleep();

class RateLimiter {
 public:
  RateLimiter(std::string service, std::int64_t limit, double window, double max_wait, DateClock clock, SleepFor sleep);

  Result<void, AssetError> acquire();
  // The block ends at the later of its current end and `end`.
  void block_until(Date end);
  std::optional<Date> blocked_until() const;
  const DateClock& clock() const { return clock_; }

 private:
  std::string service_;
  std::int64_t limit_;
  double window_;
  double max_wait_;
  DateClock clock_;
  SleepFor sleep_;
  mutable std::mutex mutex_;
  std::optional<Date> blocked_until_;
  std::deque<Date> starts_;
};

// A counting semaphore that hands permits to its waiters strictly in arrival order.
class AsyncSemaphore {
 public:
  explicit AsyncSemaphore(std::int64_t permits) : permits_(permits) {}
  void wait();
  void signal();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t permits_;
  std::uint64_t next_ticket_ = 0;
  std::deque<std::uint64_t> waiting_;
};

}  // namespace corvelin
