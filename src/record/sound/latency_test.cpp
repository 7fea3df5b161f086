#include "record/sound/latency.h"

#include <gtest/gtest.h>

#include <limits>

#include "record/sound/testing/sound_collector.h"

namespace corvelin::record::sound {
namespace {

DeviceLatency figures(double rate, bool input) {
  DeviceLatency d;
  d.rate = rate;
  d.device = 7;
  d.device_latency = 100;
  d.stream_latency = 200;
  d.safety_offset = 50;
  d.buffer_frames = 512;
  d.input = input;
  return d;
}

TEST(DelayOf, InputsAreEarlierOutputsLaterAndAnUnknownRateIsNoDelay) {
  EXPECT_EQ(delay_of(figures(48'000, true), true), Time{-9'731'400});    // 662 frames: no stream latency
  EXPECT_EQ(delay_of(figures(48'000, false), false), Time{12'671'400});  // 862 frames
  EXPECT_EQ(delay_of(figures(44'100, true), true), Time::from_seconds(-662.0 / 44'100));
  EXPECT_EQ(delay_of(figures(0, false), false), Time{});
  EXPECT_EQ(delay_of(figures(std::numeric_limits<double>::quiet_NaN(), true), true), Time{});
  EXPECT_EQ(delay_of(figures(std::numeric_limits<double>::infinity(), false), false), Time{});
}

// The sink's delay shows on every chunk it queues; a delay the test sets by hand shows whether the watch set
// the sink's delay again.
class DelayWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    watch_ = std::make_shared<DelayWatch>(
        [this]() -> std::optional<DeviceLatency> {
          ++reads_;
          return reading_;
        },
        true);
  }
  Time delay_now() {
    const std::vector<float> frame = {0, 0};
    collector_.sink().sound(frame, Time{});
    return collector_.chunks().back().delay;
  }

  SoundCollector collector_;
  std::optional<DeviceLatency> reading_;
  int reads_ = 0;
  std::shared_ptr<DelayWatch> watch_;
};

TEST_F(DelayWatchTest, SetsTheDelayOnlyWhenTheFiguresChange) {
  const SoundSink sink = collector_.sink();
  watch_->begin(sink);  // no figures yet: nothing to set
  EXPECT_EQ(delay_now(), Time{});

  reading_ = figures(48'000, true);
  watch_->apply(sink);
  EXPECT_EQ(delay_now(), Time{-9'731'400});

  const Time marker{-14'700};
  sink.set_delay(marker);
  watch_->apply(sink);  // read again, the same figures: the sink keeps what it has
  EXPECT_EQ(delay_now(), marker);

  reading_->buffer_frames = 1'024;  // 1174 frames
  watch_->apply(sink);
  EXPECT_EQ(delay_now(), Time{-1'174 * 14'700});

  reading_.reset();  // figures gone: the delay stays
  sink.set_delay(marker);
  watch_->apply(sink);
  EXPECT_EQ(delay_now(), marker);
  EXPECT_EQ(reads_, 5);
}

TEST_F(DelayWatchTest, ANewDeviceOrANewStartSetsTheDelayAfresh) {
  const SoundSink sink = collector_.sink();
  reading_ = figures(48'000, true);
  watch_->begin(sink);
  EXPECT_EQ(delay_now(), Time{-9'731'400});

  // The same figures on another device (the default output moved) are a new reading.
  reading_->device = 8;
  sink.set_delay(Time{});
  watch_->apply(sink);
  EXPECT_EQ(delay_now(), Time{-9'731'400});

  // A later start gives its sink the delay even though the figures did not change.
  SoundCollector next;
  watch_->begin(next.sink());
  const std::vector<float> frame = {0, 0};
  next.sink().sound(frame, Time{});
  EXPECT_EQ(next.chunks().back().delay, Time{-9'731'400});
}

}  // namespace
}  // namespace corvelin::record::sound
