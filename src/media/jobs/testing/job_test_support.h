#pragma once
// For the scheduler's tests: named signals that job bodies and the test wait on, and waits that spin on a
// condition without sleeping.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "media/io/encode/encoder_lock.h"
#include "media/jobs/job_scheduler.h"

namespace corvelin {

// The encoder lock's waiters, seen from the tests.
struct EncoderLockTestAccess {
  static std::size_t waiting(EncoderLock& lock) {
    std::lock_guard guard(lock.mutex_);
    return lock.waiters_.size();
  }
  static bool held(EncoderLock& lock) {
    std::lock_guard guard(lock.mutex_);
    return lock.held_;
  }
  static void add_granted(EncoderLock& lock, std::uint8_t priority) {
    std::lock_guard guard(lock.mutex_);
    lock.waiters_.push_back({++lock.next_ticket_, priority, true});
  }
};

}  // namespace corvelin

namespace corvelin::testing {

// Far beyond any wait a passing test makes, so that a broken one fails instead of hanging.
inline constexpr std::chrono::seconds kPatience{30};

class Signals {
 public:
  void set(const std::string& name) {
    {
      std::lock_guard lock(mutex_);
      set_.insert(name);
    }
    changed_.notify_all();
  }
  bool is_set(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return set_.contains(name);
  }
  // Whether the signal came within the patience.
  bool wait(const std::string& name) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return set_.contains(name); });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> set_;
};

// Whether the condition held within the patience.
inline bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

inline bool eventually_state(const JobScheduler& scheduler, const std::string& id, JobState state) {
  return eventually([&] {
    const std::optional<JobStatus> status = scheduler.status(id);
    return status && status->state == state;
  });
}

// A body that says "<id> started", waits for "<id> go" and succeeds.
// Bodies share the signals, since a job's thread may outlive the test's scope by a moment.
inline JobBody held_body(std::shared_ptr<Signals> signals, std::string id) {
  return [signals, id](JobContext&) -> Result<void, MediaError> {
    signals->set(id + " started");
    signals->wait(id + " go");
    return {};
  };
}

// Timing whose notifier wait returns at once.
inline JobTiming prompt_timing() {
  return {[] { return std::chrono::steady_clock::now(); }, [](std::chrono::nanoseconds) {}};
}

}  // namespace corvelin::testing
