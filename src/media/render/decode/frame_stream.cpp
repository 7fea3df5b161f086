/*
 * Passes decoded frames from one thread to another through a bounded queue, and turns them into
 * the picture to show at a given time. Sender and receiver share one State: a full queue makes the
 * sender wait, an empty one the receiver, and each wakes the other after a change. Closing either
 * end sets a flag the other sees in its wait. FrameStream reads the receiver in order, so its
 * image_at can only move forward.
 */
#include "media/render/decode/frame_stream.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include <fmt/format.h>

#include "core/json/number_text.h"

namespace corvelin::av {
namespace frame_channel {

// The mutex guards the queue and both flags. Capacity is fixed at construction and at least 1,
// since with 0 the sender's wait for room could end only when the receiver goes.
struct State {
  explicit State(std::size_t capacity) : capacity(capacity == 0 ? 1 : capacity) {}
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<FrameResult> queue;
  std::size_t capacity;
  bool sender_gone = false;
  bool receiver_gone = false;
};

}  // namespace frame_channel

FrameChannel make_frame_channel(std::size_t capacity) {
  auto state = std::make_shared<frame_channel::State>(capacity);
  return FrameChannel{FrameSender(state), FrameReceiver(state)};
}

FrameSender& FrameSender::operator=(FrameSender&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

FrameSender::~FrameSender() { close(); }

void FrameSender::close() {
  // A moved-from sender has no state, so destroying it does not close the channel its successor
  // still uses.
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->sender_gone = true;
  }
  state_->changed.notify_all();
  state_.reset();
}

bool FrameSender::send(FrameResult result) {
  if (!state_) return false;
  std::unique_lock lock(state_->mutex);
  // The wait also ends when the receiver goes; otherwise a sender facing a full queue would never
  // wake.
  state_->changed.wait(lock, [&] { return state_->receiver_gone || state_->queue.size() < state_->capacity; });
  if (state_->receiver_gone) return false;
  state_->queue.push_back(std::move(result));
  lock.unlock();
  state_->changed.notify_all();
  return true;
}

FrameReceiver& FrameReceiver::operator=(FrameReceiver&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

FrameReceiver::~FrameReceiver() { close(); }

void FrameReceiver::close() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
    // Frames nobody will read are freed now, not when the sender lets go of the shared state.
    state_->queue.clear();
  }
  state_->changed.notify_all();
  state_.reset();
}

FrameReceiver::Received FrameReceiver::receive(std::optional<std::chrono::nanoseconds> timeout) {
  if (!state_) return Closed{};
  std::unique_lock lock(state_->mutex);
  const auto ready = [&] { return !state_->queue.empty() || state_->sender_gone; };
  if (!timeout) {
    state_->changed.wait(lock, ready);
  } else if (!state_->changed.wait_for(lock, *timeout, ready)) {
    return TimedOut{};
  }
  // An empty queue here means the sender has gone. Checking the queue before that flag lets frames
  // sent before closing still arrive.
  if (state_->queue.empty()) return Closed{};
  FrameResult result = std::move(state_->queue.front());
  state_->queue.pop_front();
  lock.unlock();
  state_->changed.notify_all();
  return result;
}

FrameStream::~FrameStream() {
  // This runs before the members are destroyed, so the stop flag is already set when closing the
  // receiver wakes a waiting sender.
  if (stop_) stop_->store(true);
}

Result<std::optional<DecodedFrame>, MediaError> FrameStream::next_frame() {
  // A frame that image_at read too early is handed out first, which keeps the order.
  if (held_) return std::optional<DecodedFrame>(*std::exchange(held_, std::nullopt));
  if (finished_) {
    // A timeout repeats as an error on each later call, while after any other error or the end the
    // stream just reports its end.
    if (timed_out_) return unexpected(MediaError::failed("the reader stopped giving frames"));
    return std::optional<DecodedFrame>();
  }
  FrameReceiver::Received received = receiver_.receive(timeout_);
  if (auto* result = std::get_if<FrameResult>(&received)) {
    if (result->has_value()) return std::optional<DecodedFrame>(std::move(*result).value());
    finished_ = true;
    return unexpected(std::move(*result).error());
  }
  finished_ = true;
  if (std::holds_alternative<FrameReceiver::TimedOut>(received)) {
    timed_out_ = true;
    if (stop_) stop_->store(true);
    const double seconds = std::chrono::duration<double>(*timeout_).count();
    return unexpected(
        MediaError::failed(fmt::format("the reader gave no frame for {} s", shortest_double_text(seconds))));
  }
  return std::optional<DecodedFrame>();
}

Result<std::optional<image::Image>, MediaError> FrameStream::image_at(Time time) {
  const double t = time.seconds();
  std::optional<DecodedFrame> candidate;
  while (true) {
    Result<std::optional<DecodedFrame>, MediaError> next = next_frame();
    if (!next) return unexpected(std::move(next).error());
    std::optional<DecodedFrame> frame = std::move(next).value();
    if (!frame) break;
    if (frame->time <= t) {
      candidate = std::move(frame);
    } else if (image_ || candidate) {
      // Kept for a later call. With frames at 0, 1 and 2 seconds, asking for 0.5 shows 0 and holds
      // 1; asking for 1.5 then shows 1 and holds 2.
      held_ = std::move(frame);
      break;
    } else {
      // Nothing to show yet: the first frame of a stream that starts after `time` is shown.
      candidate = std::move(frame);
    }
  }
  if (candidate) {
    image_time_ = candidate->time;
    image_ = image::Image::decoded(std::move(*candidate));
  }
  // Without a new candidate the previous image is returned again, also after the stream has ended.
  return image_;
}

}  // namespace corvelin::av
