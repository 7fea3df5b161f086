/*
 * Drives a shared camera feed over a hand-operated inner camera and checks who gets pictures, when
 * the inner camera starts and stops, and how an ending or a failed start reaches its users. The
 * tests push pictures and endings through the inner camera's receiver and read the counters
 * straight afterwards. A take is played by a mailbox receiver that no encoder empties, so its
 * pictures pile up and can be counted.
 */
#include "record/camera/camera_feed.h"

#include <gtest/gtest.h>

#include <vector>

#include "record/camera/testing/hand_camera.h"
#include "record/capture/preview/preview_sink.h"

namespace corvelin::record::camera {
namespace {

class CountingPreview final : public PreviewSink {
 public:
  // Accepts every picture, so `offered` equals the number of pictures that reached the preview.
  bool due(Time) override { return true; }
  void offer_nv12(std::uint32_t width, std::uint32_t height, Time, std::span<const std::uint8_t> luma,
                  std::size_t luma_row, std::span<const std::uint8_t> chroma, std::size_t chroma_row) override {
    ++offered;
    // Both planes whole, read in place.
    EXPECT_GE(luma_row, width);
    EXPECT_EQ(luma.size(), luma_row * height);
    // Chroma rows round up: a picture 5 rows high needs (5 + 1) / 2 = 3 of them.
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

TEST(SharedCameraFeed, RunsWhileThePreviewOrABorrowingTakeNeedsIt) {
  // Either user may be the last to let go, so both orders run, each on a fresh feed.
  for (const bool preview_stops_first : {true, false}) {
    auto inner = std::make_shared<HandCamera>();
    auto shared = SharedCameraFeed::create(inner);
    auto preview = std::make_shared<CountingPreview>();
    auto tap = std::make_shared<CountingTap>();
    shared->set_tap(tap);
    EXPECT_TRUE(shared->has_tap(tap));
    // The tap is compared by identity, so another tap of the same class doesn't match.
    EXPECT_FALSE(shared->has_tap(std::make_shared<CountingTap>()));
    EXPECT_EQ(inner->starts, 0) << "a tap alone starts nothing";

    ASSERT_TRUE(shared->preview(preview));
    MailboxReceiver take;
    ASSERT_TRUE(shared->start(take.deliver()));
    EXPECT_EQ(inner->starts, 1) << "one camera for both";
    inner->receiver->frame(hand_picture(), Time{1});
    EXPECT_EQ(preview->offered, 1);
    EXPECT_EQ(tap->frames, 1);
    EXPECT_EQ(take.waiting(), 1u);

    if (preview_stops_first) {
      shared->stop_preview();
      EXPECT_TRUE(inner->running()) << "the take still records";
      inner->receiver->frame(hand_picture(), Time{2});
      // The cleared preview stays at 1 while the take's undrained mailbox grows to 2.
      EXPECT_EQ(preview->offered, 1);
      EXPECT_EQ(take.waiting(), 2u);
      shared->stop();
    } else {
      shared->stop();
      EXPECT_TRUE(inner->running()) << "the room still previews";
      inner->receiver->frame(hand_picture(), Time{2});
      EXPECT_EQ(take.waiting(), 1u) << "a take that gave the feed back gets nothing";
      EXPECT_EQ(preview->offered, 2);
      shared->stop_preview();
    }
    EXPECT_EQ(inner->stops, 1);
    EXPECT_FALSE(inner->running());
    // The tap depends on neither user in particular, so it saw both pictures in either order.
    EXPECT_EQ(tap->frames, 2);
  }
}

TEST(SharedCameraFeed, TheFirstEndIsKeptPassedOnOnceAndRefusesLaterUse) {
  auto inner = std::make_shared<HandCamera>();
  auto shared = SharedCameraFeed::create(inner);
  ASSERT_TRUE(shared->preview(nullptr));
  MailboxReceiver take;
  ASSERT_TRUE(shared->start(take.deliver()));
  inner->receiver->gone("The camera was disconnected.");
  inner->receiver->gone("The camera was disconnected.");
  inner->receiver->gone("The camera stopped: a late error");
  EXPECT_EQ(shared->gone(), "The camera was disconnected.");
  EXPECT_EQ(take.shared->end_reason, "The camera was disconnected.");
  int ends = 0;
  // A zero wait takes only what is queued already; the first answer that isn't an item ends the
  // loop.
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
  // Two users let go after the end, yet the inner camera is stopped just once.
  EXPECT_EQ(inner->stops, 1);
  EXPECT_EQ(shared->preview(nullptr).error(), "The camera was disconnected.");
  EXPECT_EQ(shared->start(take.deliver()).error(), "The camera was disconnected.");
  EXPECT_EQ(inner->starts, 1) << "the camera is not started again";
}

TEST(SharedCameraFeed, InnerFailuresAndTheLastHandle) {
  auto inner = std::make_shared<HandCamera>();
  inner->refusal = "The camera's frames can't be read.";
  auto shared = SharedCameraFeed::create(inner);
  // A preview without a sink still runs the feed, which is how the inner camera's refusal comes
  // back here.
  EXPECT_EQ(shared->preview(nullptr).error(), "The camera's frames can't be read.");
  inner->refusal.reset();
  inner->throws = true;
  // An exception from the inner camera is turned into an error text instead of reaching the
  // caller.
  EXPECT_EQ(shared->start(CameraDeliver::to_hub(std::make_shared<CameraHub>())).error(),
            "The camera stopped: the capture call threw an exception (no device).");
  inner->throws = false;
  // A failed start is not an ending: no reason is kept, so the same shared feed can be started
  // again.
  ASSERT_TRUE(shared->preview(nullptr));
  shared.reset();
  EXPECT_FALSE(inner->running()) << "the last handle stops the camera";
}

}  // namespace
}  // namespace corvelin::record::camera
