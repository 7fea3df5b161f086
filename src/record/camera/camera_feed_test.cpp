#include "record/camera/camera_feed.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "media/io/frames/pixel_pool.h"
#include "record/camera/camera_source.h"
#include "record/capture/preview/preview_sink.h"
#include "record/take/movie_queue.h"
#include "record/take/testing/manual_take_clock.h"

namespace corvelin::record::camera {
namespace {

// A feed the test drives by hand: it counts starts and stops and keeps its receiver.
class HandFeed final : public CameraFeed {
 public:
  Result<void, std::string> start(CameraDeliver deliver) override {
    if (throws) throw std::runtime_error("no device");
    if (refusal) return unexpected(*refusal);
    ++starts;
    receiver = std::move(deliver);
    return {};
  }
  void stop() override {
    ++stops;
    receiver.reset();
  }
  bool running() const { return starts > stops; }

  int starts = 0, stops = 0;
  bool throws = false;
  std::optional<std::string> refusal;
  std::optional<CameraDeliver> receiver;
};

class CountingPreview final : public PreviewSink {
 public:
  bool due(Time) override { return true; }
  void offer_nv12(std::uint32_t width, std::uint32_t height, Time, std::span<const std::uint8_t> luma,
                  std::size_t luma_row, std::span<const std::uint8_t> chroma, std::size_t chroma_row) override {
    ++offered;
    // Both planes whole, read in place.
    EXPECT_GE(luma_row, width);
    EXPECT_EQ(luma.size(), luma_row * height);
    EXPECT_EQ(chroma.size(), chroma_row * ((height + 1) / 2));
  }
  void offer_bgra(std::uint32_t, std::uint32_t, Time, std::span<const std::uint8_t>, std::size_t) override {}
  int offered = 0;
};

class CountingTap final : public CameraTap {
 public:
  void frame(const Picture&, Time) override { ++frames; }
  int frames = 0;
};

Picture feed_picture(std::uint32_t width, std::uint32_t height) {
  const auto pool = encode::make_pool(width, height, PixelLayout::video_range_420);
  return std::make_shared<const av::platform::PixelBuffer>(pool->frame(), 0.0);
}

// A take's receiver, without its encoder: what reaches it waits in its mailbox.
struct BorrowingTake {
  std::shared_ptr<MovieQueue> queue = std::make_shared<MovieQueue>(std::make_shared<ManualTakeClock>(), 100, 100);
  std::shared_ptr<CameraSourceShared> shared = std::make_shared<CameraSourceShared>(64, 48, 10);
  BorrowingTake() { shared->sink = queue; }
  std::size_t waiting() const {
    const std::lock_guard lock(shared->mailbox_mutex);
    return shared->mailbox.waiting.size();
  }
};

TEST(SharedCameraFeed, RunsWhileThePreviewOrABorrowingTakeNeedsIt) {
  for (const bool preview_stops_first : {true, false}) {
    auto inner = std::make_shared<HandFeed>();
    auto shared = SharedCameraFeed::create(inner);
    auto preview = std::make_shared<CountingPreview>();
    auto tap = std::make_shared<CountingTap>();
    shared->set_tap(tap);
    EXPECT_TRUE(shared->has_tap(tap));
    EXPECT_FALSE(shared->has_tap(std::make_shared<CountingTap>()));
    EXPECT_EQ(inner->starts, 0) << "a tap alone starts nothing";

    ASSERT_TRUE(shared->preview(preview));
    BorrowingTake take;
    ASSERT_TRUE(shared->start(CameraDeliver::to_source(take.shared)));
    EXPECT_EQ(inner->starts, 1) << "one camera for both";
    inner->receiver->frame(feed_picture(64, 48), Time{1});
    EXPECT_EQ(preview->offered, 1);
    EXPECT_EQ(tap->frames, 1);
    EXPECT_EQ(take.waiting(), 1u);

    if (preview_stops_first) {
      shared->stop_preview();
      EXPECT_TRUE(inner->running()) << "the take still records";
      inner->receiver->frame(feed_picture(64, 48), Time{2});
      EXPECT_EQ(preview->offered, 1);
      EXPECT_EQ(take.waiting(), 2u);
      shared->stop();
    } else {
      shared->stop();
      EXPECT_TRUE(inner->running()) << "the room still previews";
      inner->receiver->frame(feed_picture(64, 48), Time{2});
      EXPECT_EQ(take.waiting(), 1u) << "a take that gave the feed back gets nothing";
      EXPECT_EQ(preview->offered, 2);
      shared->stop_preview();
    }
    EXPECT_EQ(inner->stops, 1);
    EXPECT_FALSE(inner->running());
    EXPECT_EQ(tap->frames, 2);
  }
}

TEST(SharedCameraFeed, TheFirstEndIsKeptPassedOnOnceAndRefusesLaterUse) {
  auto inner = std::make_shared<HandFeed>();
  auto shared = SharedCameraFeed::create(inner);
  ASSERT_TRUE(shared->preview(nullptr));
  BorrowingTake take;
  ASSERT_TRUE(shared->start(CameraDeliver::to_source(take.shared)));
  inner->receiver->gone("The camera was disconnected.");
  inner->receiver->gone("The camera was disconnected.");
  inner->receiver->gone("The camera stopped: a late error");
  EXPECT_EQ(shared->gone(), "The camera was disconnected.");
  EXPECT_EQ(take.shared->end_reason, "The camera was disconnected.");
  int ends = 0;
  for (auto taken = take.queue->take_next(std::chrono::milliseconds(0)); std::holds_alternative<QueueItem>(taken);
       taken = take.queue->take_next(std::chrono::milliseconds(0))) {
    const auto* ended = std::get_if<queue_item::Ended>(&std::get<QueueItem>(taken));
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->reason, "The camera was disconnected.");
    EXPECT_TRUE(ended->picture);
    ++ends;
  }
  EXPECT_EQ(ends, 1);

  shared->stop();
  shared->stop_preview();
  EXPECT_EQ(inner->stops, 1);
  EXPECT_EQ(shared->preview(nullptr).error(), "The camera was disconnected.");
  EXPECT_EQ(shared->start(CameraDeliver::to_source(take.shared)).error(), "The camera was disconnected.");
  EXPECT_EQ(inner->starts, 1) << "the camera is not started again";
}

TEST(SharedCameraFeed, InnerFailuresAndTheLastHandle) {
  auto inner = std::make_shared<HandFeed>();
  inner->refusal = "The camera's frames can't be read.";
  auto shared = SharedCameraFeed::create(inner);
  EXPECT_EQ(shared->preview(nullptr).error(), "The camera's frames can't be read.");
  inner->refusal.reset();
  inner->throws = true;
  EXPECT_EQ(shared->start(CameraDeliver::to_hub(std::make_shared<CameraHub>())).error(),
            "The camera stopped: the capture call threw an exception (no device).");
  inner->throws = false;
  ASSERT_TRUE(shared->preview(nullptr));
  shared.reset();
  EXPECT_FALSE(inner->running()) << "the last handle stops the camera";
}

}  // namespace
}  // namespace corvelin::record::camera
