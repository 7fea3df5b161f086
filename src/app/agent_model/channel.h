#pragma once
// An unbounded channel with any number of senders and one receiver: how a run's reader threads and the prompt
// desk hand events to the UI thread, how a prompt's answer reaches the request thread waiting for it, and how a
// readiness check reports back. Sending never blocks. The receiver takes what has arrived without waiting, or
// waits for the next value, and learns when every sender has gone, so that nobody waits for a value that can
// no longer come.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace corvelin::app::agent {

namespace detail {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiving = true;
};

}  // namespace detail

template <class T>
class Receiver;

template <class T>
class Sender {
 public:
  Sender(const Sender& other) : state_(other.state_) {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { release(); }

  // Queues the value; false, and the value dropped, once the receiver has gone (or for a moved-from sender).
  bool send(T value) const {
    if (!state_) return false;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiving) return false;
      state_->queue.push_back(std::move(value));
    }
    state_->changed.notify_one();
    return true;
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  void release() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->changed.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  // Senders learn that nobody receives any more; what was queued is dropped.
  ~Receiver() { close(); }

  // The oldest value that has arrived, without waiting.
  std::optional<T> try_receive() {
    std::lock_guard lock(state_->mutex);
    return take();
  }
  // Everything that has arrived, oldest first, without waiting.
  std::vector<T> drain() {
    std::lock_guard lock(state_->mutex);
    std::vector<T> values(std::make_move_iterator(state_->queue.begin()), std::make_move_iterator(state_->queue.end()));
    state_->queue.clear();
    return values;
  }
  // Waits for the next value; none once every sender has gone and nothing is left.
  std::optional<T> receive() {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return take();
  }
  // The same, waiting at most `limit`; none also when the time ran out.
  template <class Rep, class Period>
  std::optional<T> receive_for(std::chrono::duration<Rep, Period> limit) {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, limit, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return take();
  }
  // Whether every sender has gone and nothing is left to take.
  bool finished() {
    std::lock_guard lock(state_->mutex);
    return state_->senders == 0 && state_->queue.empty();
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  std::optional<T> take() {
    if (state_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(state_->queue.front()));
    state_->queue.pop_front();
    return value;
  }

  void close() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiving = false;
      dropped.swap(state_->queue);
    }
    // The values go outside the lock: one may hold a sender of this very channel.
    dropped.clear();
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

// A new channel: its first sender (copy it for more) and its receiver.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace corvelin::app::agent
