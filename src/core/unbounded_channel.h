#pragma once
// A first-in-first-out queue from one sending end to one receiving end, without a limit on what it holds (or, made
// by make_bounded_channel, with a fixed room): a send never blocks. Each end knows when the other has gone: the
// receiver sees the channel closed once the sender is gone and everything sent has been taken, and a send fails
// once the receiver is gone, so a thread that feeds a departed owner can end.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace corvelin {

namespace channel_detail {

template <class T>
struct State {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<T> queue;
  std::size_t capacity = std::numeric_limits<std::size_t>::max();
  bool sender_gone = false;
  bool receiver_gone = false;
};

}  // namespace channel_detail

// What a send did with its value.
enum class Sent { queued, full, receiver_gone };

template <class T>
class ChannelSender {
 public:
  explicit ChannelSender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}
  ChannelSender(ChannelSender&&) noexcept = default;
  ChannelSender& operator=(ChannelSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ChannelSender(const ChannelSender&) = delete;
  ChannelSender& operator=(const ChannelSender&) = delete;
  ~ChannelSender() { close(); }

  // False when the receiver has gone or the channel is full (the value is dropped).
  bool send(T value) { return try_send(std::move(value)) == Sent::queued; }

  // Whether the value was queued, or why it was dropped. After close, as if the receiver had gone.
  Sent try_send(T value) {
    if (!state_) return Sent::receiver_gone;
    std::lock_guard guard(state_->mutex);
    if (state_->receiver_gone) return Sent::receiver_gone;
    if (state_->queue.size() >= state_->capacity) return Sent::full;
    state_->queue.push_back(std::move(value));
    state_->arrived.notify_one();
    return Sent::queued;
  }

  // Gone from here on, as if destroyed.
  void close() {
    if (!state_) return;
    {
      std::lock_guard guard(state_->mutex);
      state_->sender_gone = true;
      state_->arrived.notify_all();
    }
    state_.reset();
  }

 private:
  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
class ChannelReceiver {
 public:
  explicit ChannelReceiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}
  ChannelReceiver(ChannelReceiver&&) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ChannelReceiver(const ChannelReceiver&) = delete;
  ChannelReceiver& operator=(const ChannelReceiver&) = delete;
  ~ChannelReceiver() { close(); }

  struct Received {
    std::optional<T> value;
    bool closed = false;  // nothing is queued and the sender has gone
  };

  // Waits at most `seconds` (not at all when it is not positive) for a value.
  Received receive_for(double seconds) {
    if (!state_) return Received{std::nullopt, true};
    std::unique_lock lock(state_->mutex);
    if (seconds > 0) {
      const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(std::min(seconds, 1e6)));
      state_->arrived.wait_for(lock, limit, [&] { return !state_->queue.empty() || state_->sender_gone; });
    }
    if (state_->queue.empty()) return Received{std::nullopt, state_->sender_gone};
    Received out{std::move(state_->queue.front()), false};
    state_->queue.pop_front();
    return out;
  }

  // Everything queued now, in order, without waiting.
  std::vector<T> drain() {
    std::vector<T> out;
    if (!state_) return out;
    std::lock_guard guard(state_->mutex);
    out.reserve(state_->queue.size());
    for (auto& value : state_->queue) out.push_back(std::move(value));
    state_->queue.clear();
    return out;
  }

  // Gone from here on, as if destroyed: later sends fail and what was queued is dropped.
  void close() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard guard(state_->mutex);
      state_->receiver_gone = true;
      dropped.swap(state_->queue);
    }
    state_.reset();
  }

 private:
  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_unbounded_channel() {
  auto state = std::make_shared<channel_detail::State<T>>();
  return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

// A channel that holds at most `capacity` values not yet received; a send beyond that is refused as full.
template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_bounded_channel(std::size_t capacity) {
  auto state = std::make_shared<channel_detail::State<T>>();
  state->capacity = capacity;
  return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

}  // namespace corvelin
