#pragma once
// For tests: a camera feed driven by hand, and a take's camera receiver without its encoder. The hand camera
// counts its starts and stops and keeps its receiver; it can refuse or throw instead of starting, and send a
// first picture or report itself gone while it starts. What reaches the receiver waits in its mailbox.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "media/io/frames/pixel_pool.h"
#include "record/camera/camera_feed.h"
#include "record/camera/camera_source.h"
#include "record/take/movie_queue.h"
#include "record/take/testing/manual_take_clock.h"

namespace corvelin::record::camera {

// A blank NV12 picture of that size.
inline Picture hand_picture(std::uint32_t width = 64, std::uint32_t height = 48) {
  const auto pool = encode::make_pool(width, height, PixelLayout::video_range_420);
  return std::make_shared<const av::platform::PixelBuffer>(pool->frame(), 0.0);
}

class HandCamera final : public CameraFeed {
 public:
  Result<void, std::string> start(CameraDeliver deliver) override {
    if (throws) throw std::runtime_error("no device");
    if (refusal) return unexpected(*refusal);
    ++starts;
    receiver = deliver;
    if (first_at) deliver.frame(hand_picture(), *first_at);
    if (gone_at_start) deliver.gone(*gone_at_start);
    return {};
  }
  void stop() override { ++stops; }
  bool running() const { return starts > stops; }
  // A picture of that width (and three quarters of it high) to the receiver.
  void send(Time at, std::uint32_t width = 64) const { receiver->frame(hand_picture(width, width * 3 / 4), at); }

  std::optional<Time> first_at;
  std::optional<std::string> gone_at_start;
  std::optional<std::string> refusal;
  bool throws = false;
  int starts = 0;
  int stops = 0;
  std::optional<CameraDeliver> receiver;
};

struct MailboxReceiver {
  explicit MailboxReceiver(std::uint32_t width = 64, std::uint32_t height = 48)
      : shared(std::make_shared<CameraSourceShared>(width, height, 16)) {
    shared->sink = queue;
  }
  CameraDeliver deliver() const { return CameraDeliver::to_source(shared); }
  std::size_t waiting() const {
    const std::lock_guard lock(shared->mailbox_mutex);
    return shared->mailbox.waiting.size();
  }
  std::uint64_t shed() const {
    const std::lock_guard lock(shared->mailbox_mutex);
    return shared->mailbox.shed;
  }

  std::shared_ptr<MovieQueue> queue = std::make_shared<MovieQueue>(std::make_shared<ManualTakeClock>(), 100, 100);
  std::shared_ptr<CameraSourceShared> shared;
};

}  // namespace corvelin::record::camera
