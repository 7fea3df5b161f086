#pragma once
// The one lock on the video encoder for the whole process. The export takes it at priority 10; analysis jobs that
// encode take it at 0 and hand it over at their checkpoints when somebody more urgent waits. It belongs to no
// thread: whoever acquired it releases it once, and a release hands it straight to the best waiter (the highest
// priority, then the longest waiting).

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace corvelin {

class EncoderLock {
 public:
  EncoderLock() = default;
  EncoderLock(const EncoderLock&) = delete;
  EncoderLock& operator=(const EncoderLock&) = delete;

  // Made on first use and never destroyed, since detached job threads may still use it at exit.
  static EncoderLock& shared();

  // Returns once the caller holds the encoder.
  void acquire(std::uint8_t priority);
  void release();
  // Whether a waiter not yet granted the lock has a priority strictly above `priority`.
  bool has_waiters_above(std::uint8_t priority) const;

 private:
  friend struct EncoderLockTestAccess;

  struct Waiter {
    std::uint64_t ticket = 0;
    std::uint8_t priority = 0;
    bool granted = false;
  };

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Waiter> waiters_;  // in arrival order
  std::uint64_t next_ticket_ = 0;
  bool held_ = false;
};

}  // namespace corvelin
