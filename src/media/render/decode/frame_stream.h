#pragma once
// The receiving end of a background decode: a bounded channel of frames (or one error) from the decode
// thread, handed out in order, and the image of the frame showing at a time for the compositor.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include "core/result.h"
#include "core/time/time.h"
#include "media/image/image.h"
#include "media/io/facts/media_error.h"
#include "media/io/frames/decoded_frame.h"

namespace corvelin::av {

using FrameResult = Result<DecodedFrame, MediaError>;

namespace frame_channel {
struct State;
}

// The decode thread's end. Dropping it closes the channel; frames already sent are still received.
class FrameSender {
 public:
  explicit FrameSender(std::shared_ptr<frame_channel::State> state) : state_(std::move(state)) {}
  FrameSender(FrameSender&&) noexcept = default;
  FrameSender& operator=(FrameSender&&) noexcept;
  ~FrameSender();

  // Waits while the channel is full; false once the receiver is gone (the frame is dropped).
  bool send(FrameResult result);

 private:
  void close();
  std::shared_ptr<frame_channel::State> state_;
};

// The consumer's end. Dropping it makes every later send fail at once.
class FrameReceiver {
 public:
  struct Closed {};
  struct TimedOut {};
  using Received = std::variant<FrameResult, Closed, TimedOut>;

  explicit FrameReceiver(std::shared_ptr<frame_channel::State> state) : state_(std::move(state)) {}
  FrameReceiver(FrameReceiver&&) noexcept = default;
  FrameReceiver& operator=(FrameReceiver&&) noexcept;
  ~FrameReceiver();

  // Waits without limit when `timeout` is absent.
  Received receive(std::optional<std::chrono::nanoseconds> timeout);

 private:
  void close();
  std::shared_ptr<frame_channel::State> state_;
};

struct FrameChannel {
  FrameSender sender;
  FrameReceiver receiver;
};
FrameChannel make_frame_channel(std::size_t capacity);

class FrameStream {
 public:
  // The decode thread reads `stop` before each sample.
  FrameStream(FrameReceiver receiver, std::shared_ptr<std::atomic<bool>> stop)
      : receiver_(std::move(receiver)), stop_(std::move(stop)) {}
  FrameStream(FrameStream&&) noexcept = default;
  FrameStream& operator=(FrameStream&&) noexcept = default;
  FrameStream(const FrameStream&) = delete;
  FrameStream& operator=(const FrameStream&) = delete;
  ~FrameStream();

  // Absent: a wait for the next frame has no limit.
  void set_timeout(std::optional<std::chrono::nanoseconds> timeout) { timeout_ = timeout; }

  // The next frame in order; nothing at the end of the stream.
  Result<std::optional<DecodedFrame>, MediaError> next_frame();

  // The image of the last frame at or before `time`; before any such frame, the stream's first frame. Frames
  // already passed are not revisited. Nothing when the stream never gave a frame.
  Result<std::optional<image::Image>, MediaError> image_at(Time time);
  // The time in seconds of the frame last shown by `image_at`.
  double image_time() const { return image_time_; }
  // Whether a wait for the next frame ran past the timeout (the stream then gives nothing more).
  bool stalled() const { return timed_out_; }

 private:
  FrameReceiver receiver_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::optional<DecodedFrame> held_;
  std::optional<std::chrono::nanoseconds> timeout_;
  std::optional<image::Image> image_;
  double image_time_ = 0;
  bool finished_ = false;
  bool timed_out_ = false;
};

}  // namespace corvelin::av
