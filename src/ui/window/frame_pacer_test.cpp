#include "ui/window/frame_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "ui/core/test_dispatcher.h"

namespace corvelin::ui {
namespace {

// A pacer whose frames are recorded in microseconds since the test began; a frame may ask for the
// next animation frame.
struct Paced {
  Paced() {
    pacer.set_refresh_interval(Delay::from_nanoseconds(16'666'667));
    start = dispatcher.now();
  }

  std::vector<std::int64_t> frames;
  TestDispatcher dispatcher;
  Instant start;
  bool animating = false;
  FramePacer pacer{
      dispatcher, [this] {
        pacer.frame_began();
        frames.push_back(std::chrono::duration_cast<std::chrono::microseconds>(dispatcher.now() - start).count());
        if (animating) pacer.request_animation_frame();
      }};

  void advance_ms(std::int64_t ms) { dispatcher.advance_clock(Delay::from_milliseconds(ms)); }
};

TEST(FramePacer, RequestsBeforeAFrameAreServedByOne) {
  Paced p;
  p.pacer.request_frame();
  p.pacer.request_frame();
  p.pacer.request_animation_frame();
  EXPECT_TRUE(p.frames.empty());  // not inside the caller
  p.dispatcher.run_until_parked();
  EXPECT_EQ(p.frames, (std::vector<std::int64_t>{0}));
  p.advance_ms(100);
  EXPECT_EQ(p.frames.size(), 1u);
}

TEST(FramePacer, AnimationsGetOneFramePerRefresh) {
  Paced p;
  p.animating = true;
  p.pacer.request_animation_frame();
  p.dispatcher.run_until_parked();
  p.advance_ms(16);
  EXPECT_EQ(p.frames.size(), 1u);
  p.advance_ms(35);
  EXPECT_EQ(p.frames, (std::vector<std::int64_t>{0, 16'666, 33'333, 50'000}));

  p.animating = false;
  p.pacer.set_refresh_interval(Delay::from_nanoseconds(8'333'333));
  p.pacer.request_animation_frame();
  p.advance_ms(10);
  EXPECT_EQ(p.frames.back(), 58'333);
}

TEST(FramePacer, ASlowAnimationGetsAFrameOnlyEveryIntervalAndASoonerRequestWins) {
  Paced p;
  p.pacer.request_frame();
  p.dispatcher.run_until_parked();
  for (int i = 0; i < 3; ++i) {
    p.pacer.request_frame_after(Delay::from_milliseconds(100));
    p.advance_ms(100);
  }
  EXPECT_EQ(p.frames, (std::vector<std::int64_t>{0, 100'000, 200'000, 300'000}));
  // Something that changed meanwhile draws at the next refresh, not at the slow one's turn.
  p.pacer.request_frame_after(Delay::from_milliseconds(100));
  p.advance_ms(10);
  p.pacer.request_animation_frame();
  p.advance_ms(10);
  EXPECT_EQ(p.frames.back(), 316'666);
  // Long after the last frame it draws at once.
  p.advance_ms(500);
  p.pacer.request_frame_after(Delay::from_milliseconds(100));
  p.dispatcher.run_until_parked();
  EXPECT_EQ(p.frames.back(), 820'000);
}

TEST(FramePacer, TheMinimumIntervalHoldsBackEveryKindOfRequest) {
  Paced p;
  p.pacer.set_min_interval(Delay::from_milliseconds(50));
  p.pacer.request_frame();
  p.dispatcher.run_until_parked();
  p.pacer.request_frame();
  p.advance_ms(49);
  EXPECT_EQ(p.frames.size(), 1u);
  p.advance_ms(1);
  p.pacer.request_animation_frame();
  p.advance_ms(50);
  EXPECT_EQ(p.frames, (std::vector<std::int64_t>{0, 50'000, 100'000}));
  // Long after the last frame a change draws at once.
  p.advance_ms(500);
  p.pacer.request_frame();
  p.dispatcher.run_until_parked();
  EXPECT_EQ(p.frames.back(), 600'000);
}

TEST(FramePacer, AFrameDrawnOtherwiseServesWhatWasAsked) {
  Paced p;
  p.pacer.request_frame();
  p.dispatcher.run_until_parked();
  p.pacer.request_animation_frame();
  EXPECT_TRUE(p.pacer.due().has_value());
  p.advance_ms(5);
  p.pacer.frame_began();  // drawn now by someone else
  EXPECT_FALSE(p.pacer.due().has_value());
  p.advance_ms(100);
  EXPECT_EQ(p.frames.size(), 1u);
}

}  // namespace
}  // namespace corvelin::ui
