#pragma once
// How a capture source starts its encoder thread: the thread makes its compression session and answers once
// (ok or a sentence) on a channel that `start` waits on for a bounded time. The wait runs on an injectable clock,
// so tests reach the time-out without waiting for it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/result.h"
#include "media/io/encode/encoder_session.h"

namespace corvelin::record {

// What `start` waits by. Tests give a clock that jumps to the deadline instead of waiting for it.
class StartClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~StartClock() = default;
  virtual TimePoint now() = 0;
  // Waits on `wake` (with `lock` held) until woken or `until`; may return early.
  virtual void wait_until(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, TimePoint until) = 0;
};

std::shared_ptr<StartClock> steady_start_clock();

// Makes a compression session; `av::encoder_session` unless a test or a benchmark gives another.
using SessionMaker = std::function<Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus>(
    const av::EncoderSettings&, av::OutputCallback)>;

// The encoder thread's one answer to `start`: ok or a sentence; none when the thread ended without one.
class StartChannel {
 public:
  // Only the first answer counts.
  void send(Result<void, std::string> value);
  // The sending thread is gone; a waiter stops waiting.
  void close();
  // The answer, or none when the time ran out or the sender left without one.
  std::optional<Result<void, std::string>> wait(StartClock& clock, std::chrono::seconds limit);

 private:
  std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<Result<void, std::string>> answer_;
  bool sender_gone_ = false;
};

// Closes the channel however the encoder thread ends, so `start` never waits on a thread that is gone.
struct StartChannelCloser {
  std::shared_ptr<StartChannel> channel;
  ~StartChannelCloser() { channel->close(); }
};

// The status the session's output callback saw fail, read by the encoder thread after each picture.
class EncoderErrorSlot {
 public:
  void set(av::EncodeStatus status);
  std::optional<av::EncodeStatus> get();

 private:
  std::mutex mutex_;
  std::optional<av::EncodeStatus> status_;
};

}  // namespace corvelin::record
