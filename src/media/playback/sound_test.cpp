#include "media/playback/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "core/realtime/realtime_thread.h"
#include "media/playback/testing/ramp_mix.h"
#include "media/playback/testing/sound_test_support.h"

namespace corvelin::playback {
namespace {

using testing_support::FakeDevice;
using testing_support::StandInServer;

using std::chrono::milliseconds;

// Waits up to two seconds for `done`.
bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

Time at_sample(std::int64_t sample) { return Time{sample * Time::per_sample_48k}; }

// A feed already holding stereo frames whose left is `first` + i and right is −(first + i).
std::shared_ptr<Feed> ready_feed(std::int64_t frames, float first = 1) {
  auto feed = std::make_shared<Feed>(2);
  for (std::int64_t i = 0; i < frames; ++i) {
    const float frame[2] = {first + static_cast<float>(i), -(first + static_cast<float>(i))};
    feed->ring.push(frame, 2);
  }
  feed->ready = true;
  return feed;
}

struct CallbackRig {
  explicit CallbackRig(std::size_t channels, double rate = 48'000, bool muted = false)
      : callback(channels, rate, clock, commands, before, muted), channels(channels) {}

  void queue(std::shared_ptr<Feed> feed, std::int64_t start, bool reverse, std::uint64_t generation, bool play) {
    std::lock_guard lock(commands->mutex);
    commands->feed = Commands::PendingFeed{std::move(feed), start, reverse, generation};
    commands->play = play;
  }
  std::vector<float> fill(std::size_t frames, double time = 1) {
    std::vector<float> buffer(frames * channels, 99.0f);
    callback.fill(buffer.data(), frames, time);
    return buffer;
  }

  std::shared_ptr<Clock> clock = std::make_shared<Clock>();
  std::shared_ptr<Commands> commands = std::make_shared<Commands>();
  std::shared_ptr<std::atomic<bool>> before = std::make_shared<std::atomic<bool>>(false);
  Callback callback;
  std::size_t channels;
};

TEST(SoundCallback, LaysTheSoundOutForTheDevice) {
  struct Case {
    const char* name;
    std::size_t channels;
    double rate;
    bool muted;
    bool before;                  // wanted, but the feed has no before sound
    std::vector<float> expected;  // the first two device frames
  };
  const Case cases[] = {
      {"stereo", 2, 48'000, false, false, {1, -1, 2, -2}},
      {"mono hears the average", 1, 48'000, false, false, {0, 0}},
      {"extra channels are silent", 3, 48'000, false, false, {1, -1, 0, 2, -2, 0}},
      {"muted", 2, 48'000, true, false, {0, 0, 0, 0}},
      {"twice the rate interpolates", 2, 96'000, false, false, {1, -1, 1.5, -1.5}},
      {"before wanted without a before sound", 2, 48'000, false, true, {1, -1, 2, -2}},
  };
  for (const Case& c : cases) {
    CallbackRig rig(c.channels, c.rate, c.muted);
    rig.before->store(c.before);
    rig.queue(ready_feed(100), 0, false, 3, true);
    const auto buffer = rig.fill(2);
    EXPECT_EQ(buffer, c.expected) << c.name;
  }
  // Left and right of a mono device that aren't opposites.
  CallbackRig mono(1);
  auto feed = std::make_shared<Feed>(2);
  const float frame[2] = {0.25f, 0.75f};
  feed->ring.push(frame, 2);
  feed->ready = true;
  mono.queue(feed, 0, false, 1, true);
  EXPECT_EQ(mono.fill(1), std::vector<float>{0.5f});
}

// Every stamp says how far the sound handed to the device reaches: the end of its buffer.
TEST(SoundCallback, WaitsForTheFeedThenStampsEveryBuffer) {
  CallbackRig rig(2);
  auto feed = ready_feed(1'000);
  feed->ready = false;
  rig.queue(feed, 4'800, false, 7, true);
  EXPECT_EQ(rig.fill(64, 5.0), std::vector<float>(128, 0.0f));
  EXPECT_EQ(rig.clock->stamp(), (Stamp{4'800, 0, 5.0, 7, false, false, 0}));

  feed->ready = true;
  rig.fill(64, 6.0);
  EXPECT_EQ(rig.clock->stamp(), (Stamp{4'800, 0, 6.0, 7, false, true, 64}));
  rig.fill(64, 7.0);
  EXPECT_EQ(rig.clock->stamp(), (Stamp{4'800, 64, 7.0, 7, false, true, 128}));

  // A busy writer lock skips this buffer's stamp; the next buffer writes its own.
  ASSERT_TRUE(rig.clock->try_lock_writer());
  rig.fill(64, 8.0);
  rig.clock->unlock_writer();
  EXPECT_EQ(rig.clock->stamp(), (Stamp{4'800, 64, 7.0, 7, false, true, 128}));
  rig.fill(64, 9.0);
  EXPECT_EQ(rig.clock->stamp(), (Stamp{4'800, 192, 9.0, 7, false, true, 256}));
}

TEST(SoundCallback, AStopMovesThePositionByWhatWasPlayed) {
  for (bool reverse : {false, true}) {
    CallbackRig rig(2);
    rig.queue(ready_feed(1'000), 10'000, reverse, 2, true);
    rig.fill(300);
    {
      std::lock_guard lock(rig.commands->mutex);
      rig.commands->stop = 3;
    }
    EXPECT_EQ(rig.fill(10), std::vector<float>(20, 0.0f));
    EXPECT_EQ(rig.clock->stamp(), (Stamp{reverse ? 9'700 : 10'300, 0, 1, 3, reverse, false, 0})) << reverse;
  }
}

TEST(SoundCallback, ADryRingIsSilenceAndTheMissedFramesAreSkippedLater) {
  CallbackRig rig(2);
  auto feed = ready_feed(10);  // frames 0..9 carry 1..10
  rig.queue(feed, 0, false, 1, true);
  auto heard = rig.fill(20);
  for (float f = 11; f <= 25; ++f) {
    const float frame[2] = {f, -f};
    feed->ring.push(frame, 2);  // frames 10..24 arrive late
  }
  const auto more = rig.fill(10);
  heard.insert(heard.end(), more.begin(), more.end());
  for (std::size_t n = 0; n < 30; ++n) {
    // Frames 10..21 were due while the ring was dry; they are dropped, so frame n still plays at device frame n.
    const float expected = n < 10 || (n >= 22 && n < 25) ? static_cast<float>(n + 1) : 0.0f;
    EXPECT_EQ(heard[n * 2], expected) << n;
  }
}

TEST(SoundCallback, MovesTowardsTheBeforeSoundInTenMilliseconds) {
  CallbackRig rig(2);
  auto feed = std::make_shared<Feed>(4);
  for (int i = 0; i < 1'000; ++i) {
    const float frame[4] = {1, 1, 0, 0};
    feed->ring.push(frame, 4);
  }
  feed->ready = true;
  rig.before->store(true);
  rig.queue(feed, 0, false, 1, true);
  const auto heard = rig.fill(600);
  EXPECT_NEAR(heard[0], 1 - 1.0 / 480, 1e-6);
  EXPECT_NEAR(heard[2 * 240], 0.5 - 1.0 / 480, 1e-4);
  EXPECT_EQ(heard[2 * 500], 0.0f);
}

ViewerMix silent_mix(std::int64_t length) {
  ViewerMix mix;
  mix.length = length;
  return mix;
}

TEST(ViewerAudio, WithoutOutputTheClockRunsOnTheHostClock) {
  ViewerAudio audio(false, null_device());
  audio.load(silent_mix(480'000));
  EXPECT_EQ(audio.device(), std::nullopt);

  const double before_play = host_now();
  EXPECT_FALSE(audio.start(Time{}, 1.0));
  ASSERT_TRUE(eventually([&] { return audio.current_stamp() && audio.current_stamp()->playing; }));
  Stamp stamp = *audio.current_stamp();
  EXPECT_EQ(stamp.position, 0);
  EXPECT_GE(stamp.host_time, before_play + 0.1);
  EXPECT_LT(stamp.host_time, host_now() + 0.1);

  // Stopped 0.15 s after the play: about 0.05 s of sound had been heard.
  std::this_thread::sleep_for(std::chrono::duration<double>(stamp.host_time + 0.05 - host_now()));
  audio.start(Time{}, 0);
  ASSERT_TRUE(eventually([&] { return audio.current_stamp().has_value(); }));
  stamp = *audio.current_stamp();
  EXPECT_FALSE(stamp.playing);
  EXPECT_GE(stamp.position, 2'400);
  EXPECT_LT(stamp.position, 2'400 + 48'000);
  EXPECT_EQ(audio.feed_state(), FeedState::none);

  // The next play starts from its own feed, not from where the stop left the clock.
  audio.start(at_sample(96'000), 1.0);
  ASSERT_TRUE(eventually([&] { return audio.current_stamp() && audio.current_stamp()->playing; }));
  EXPECT_EQ(audio.current_stamp()->position, 96'000);
}

TEST(ViewerAudio, RefusesOtherRatesAndReusesAFeedWithinOneSample) {
  ViewerAudio audio(false, null_device());
  audio.load(silent_mix(480'000));
  audio.queue_feed(at_sample(1'000), false);
  const std::uint64_t generation = audio.generation();
  for (double rate : {0.5, 2.0, -0.5, std::nan(""), 1.0 / 0.0}) {
    EXPECT_TRUE(audio.start(at_sample(1'000), rate)) << rate;
    EXPECT_EQ(audio.generation(), generation);
    EXPECT_FALSE(audio.playing());
  }
  EXPECT_FALSE(audio.start(at_sample(1'001), 1.0));
  EXPECT_EQ(audio.generation(), generation);
  EXPECT_TRUE(audio.playing());
  EXPECT_EQ(audio.fed_position(), at_sample(1'000));

  audio.start(at_sample(1'002), 1.0);
  EXPECT_EQ(audio.generation(), generation + 1);
  EXPECT_EQ(audio.fed_position(), at_sample(1'002));

  audio.start(at_sample(1'002), -1.0);  // the other direction needs its own feed
  EXPECT_EQ(audio.generation(), generation + 2);
  EXPECT_EQ(audio.feed_state(), FeedState::reverse);
}

TEST(ViewerAudio, NoOutputWhenTheEnvironmentSaysSo) {
  auto device = std::make_shared<FakeDevice>();
  setenv("CORVELIN_VIEWER_NO_OUTPUT", "1", 1);
  {
    ViewerAudio audio(false, device);
    audio.load(silent_mix(48'000));
    audio.start(Time{}, 1.0);
    EXPECT_TRUE(eventually([&] { return audio.current_stamp() && audio.current_stamp()->playing; }));
    std::vector<float> buffer(64);
    EXPECT_FALSE(device->play(buffer, 1));
  }
  unsetenv("CORVELIN_VIEWER_NO_OUTPUT");
}

TEST(ViewerAudio, TheDeviceCallbackPlaysFeedsAndStampsTheClock) {
  auto device = std::make_shared<FakeDevice>();
  ViewerAudio audio(false, device);
  audio.load(silent_mix(480'000));
  std::vector<float> buffer(512);
  ASSERT_TRUE(eventually([&] { return device->play(buffer, 1) && audio.device(); }));
  EXPECT_EQ(audio.device(), "Fake out, 48000 Hz x 2");

  audio.start(at_sample(4'800), 1.0);
  double time = 2;
  ASSERT_TRUE(eventually([&] {
    device->play(buffer, time += 0.01);
    return audio.current_stamp() && audio.current_stamp()->playing;
  }));
  EXPECT_EQ(audio.current_stamp()->position, 4'800);
  EXPECT_EQ(device->starts, 1);

  // A seek's stamps of the old generation are not current.
  audio.start(at_sample(4'800), 0);
  EXPECT_EQ(audio.current_stamp(), std::nullopt);
  ASSERT_TRUE(eventually([&] {
    device->play(buffer, time += 0.01);
    return audio.current_stamp().has_value();
  }));
  EXPECT_FALSE(audio.current_stamp()->playing);
  EXPECT_GT(audio.current_stamp()->position, 4'800);

  EXPECT_FALSE(audio.failed());
  device->fail();
  EXPECT_TRUE(audio.failed());
}

// The control thread asks for a raised level for itself (the feed threads it starts take it) once the device
// is open, and for real time for the thread the device calls back on, once for each such thread.
TEST(ViewerAudio, TheSoundThreadsAskForARaisedPriority) {
  std::atomic<int> control_asks{0};
  std::atomic<int> callback_asks{0};
  std::atomic<std::int64_t> callback_thread{0};
  auto device = std::make_shared<FakeDevice>();
  device->reports_thread = true;
  ViewerAudio audio(false, device,
                    SoundPriorities{[&] { ++control_asks; },
                                    [&](std::int64_t thread_id) {
                                      callback_thread = thread_id;
                                      ++callback_asks;
                                    }});
  audio.load(silent_mix(480'000));
  audio.queue_feed(Time{}, false);
  std::vector<float> buffer(64);
  ASSERT_TRUE(eventually([&] {
    device->play(buffer, 1);
    return callback_asks > 0;
  }));
  EXPECT_EQ(callback_thread, realtime::this_thread_id());
  EXPECT_EQ(control_asks, 1);
  audio.start(Time{}, 1.0);
  for (int i = 0; i < 20; ++i) {
    device->play(buffer, 1);
    std::this_thread::sleep_for(milliseconds(2));
  }
  EXPECT_EQ(callback_asks, 1);
}

// The index of the first heard value that doesn't follow the one before by exactly 1, from the first value 1
// on (the ramp's second sample) to `last`; none when the ramp is heard whole and unbroken.
std::optional<std::size_t> first_break(const std::vector<float>& left, float last) {
  const auto begin = std::find(left.begin(), left.end(), 1.0f);
  if (begin == left.end()) return 0;
  for (auto at = begin + 1; at != left.end() && *(at - 1) != last; ++at)
    if (*at != *(at - 1) + 1) return static_cast<std::size_t>(at - left.begin());
  if (std::find(begin, left.end(), last) == left.end()) return left.size();
  return std::nullopt;
}

// A loaded machine holds the program's threads back now and then; the sound server plays on from what it was
// given. The buffer the viewer asks for must outlast such a hold, so that the sound comes out whole, at its
// own pace, whatever the picture does meanwhile.
TEST(ViewerAudio, TheSoundPlaysOnUnbrokenWhileTheWriterIsHeldBack) {
  const struct {
    const char* name;
    double every;  // seconds between holds
    double hold;   // seconds each hold lasts
  } loads[] = {{"no hold", 1e9, 0}, {"40 ms every quarter second", 0.25, 0.04}, {"a 50 ms hold at once", 10, 0.05}};
  for (const auto& load : loads) {
    SCOPED_TRACE(load.name);
    auto server = std::make_shared<StandInServer>(
        [&](double t) { return std::fmod(t + load.every - 0.06, load.every) < load.hold; });
    testing_support::FakeMixing fake;
    constexpr std::int64_t kLength = 48'000;
    {
      ViewerAudio audio(false, server);
      audio.load(testing_support::fake_mix(fake, kLength));
      audio.start(Time{}, 1.0);
      ASSERT_TRUE(eventually([&] {
        const std::optional<Stamp> stamp = audio.current_stamp();
        return stamp && stamp->playing;
      }));
      std::this_thread::sleep_for(milliseconds(1'300));
    }
    const StandInServer::Heard heard = server->heard();
    const std::optional<std::size_t> broken = first_break(heard.left, static_cast<float>(kLength - 1));
    EXPECT_EQ(broken, std::nullopt) << "at " << broken.value_or(0) << " of " << heard.left.size();
  }
}

// The clock says a sample is heard no sooner than the server plays it, so a play that stops at the end of the
// sound stops after its last sample was heard, and that last sample reaches the device.
TEST(ViewerAudio, TheLastSampleIsHeardBeforeTheClockPassesTheEnd) {
  auto server = std::make_shared<StandInServer>([](double) { return false; });
  testing_support::FakeMixing fake;
  constexpr std::int64_t kLength = 12'000;  // a quarter of a second
  double clock_end = 0;
  {
    ViewerAudio audio(false, server);
    audio.load(testing_support::fake_mix(fake, kLength));
    audio.start(Time{}, 1.0);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (clock_end == 0 && std::chrono::steady_clock::now() < give_up) {
      const double now = host_now();
      const std::optional<Stamp> stamp = audio.current_stamp();
      if (stamp && stamp->playing && stamp->sample_at(now) >= static_cast<double>(kLength)) clock_end = now;
      std::this_thread::sleep_for(milliseconds(1));
    }
    std::this_thread::sleep_for(milliseconds(100));
  }
  ASSERT_GT(clock_end, 0) << "the clock never reached the end";
  const StandInServer::Heard heard = server->heard();
  EXPECT_EQ(first_break(heard.left, static_cast<float>(kLength - 1)), std::nullopt);
  const auto last = std::find(heard.left.begin(), heard.left.end(), static_cast<float>(kLength - 1));
  ASSERT_NE(last, heard.left.end());
  const double last_heard = heard.from + static_cast<double>(last - heard.left.begin() + 1) / 48'000;
  EXPECT_GE(clock_end, last_heard - 0.001);
  EXPECT_LT(clock_end, last_heard + 0.05);
}

}  // namespace
}  // namespace corvelin::playback
