#pragma once
// A queue from one or more senders to one receiver with a fixed room. A send never blocks: a full channel
// refuses the value and closes, so a receiver that stops reading loses its place instead of growing memory
// without end. The receiver drains what was queued and then learns that the channel is closed.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace corvelin::http {

template <class T>
class BoundedChannel {
 public:
  explicit BoundedChannel(std::size_t capacity) : capacity_(capacity) {}

  // False when the channel was closed, or was full and is closed now.
  bool send(T value) {
    std::lock_guard guard(mutex_);
    if (closed_) return false;
    if (queue_.size() >= capacity_) {
      closed_ = true;
      condition_.notify_all();
      return false;
    }
    queue_.push_back(std::move(value));
    condition_.notify_all();
    return true;
  }

  void close() {
    std::lock_guard guard(mutex_);
    closed_ = true;
    condition_.notify_all();
  }

  struct Received {
    std::optional<T> value;
    bool closed = false;  // nothing queued and nothing more will come
  };

  // Waits at most `seconds` (negative or not-a-number: not at all) for a value.
  Received receive_for(double seconds) {
    std::unique_lock lock(mutex_);
    if (seconds > 0) {
      const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(std::min(seconds, 1e9)));
      condition_.wait_for(lock, limit, [&] { return !queue_.empty() || closed_; });
    }
    if (queue_.empty()) return Received{std::nullopt, closed_};
    Received out{std::move(queue_.front()), false};
    queue_.pop_front();
    return out;
  }

 private:
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable condition_;
  std::deque<T> queue_;
  bool closed_ = false;
};

}  // namespace corvelin::http
