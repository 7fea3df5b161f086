/*
 * Tests the sharing with a fake device that keeps the sink it was given, so each test can play
 * chunks, delays and ends into the relay by hand and then look at what reached a movie queue. The
 * fake's counts of starts and stops show when the shared object really touched the device, and
 * when it only changed its own flags.
 */
#include "record/take/shared_sound.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "record/take/movie_queue.h"
#include "record/take/testing/manual_take_clock.h"

namespace corvelin::record {
namespace {

// A sound device that hands its sink to the test, which then plays the device's part.
class RelayTestDevice final : public SoundSource {
 public:
  // Empty until a start succeeds, so a test must start or warm the shared sound before it plays
  // anything.
  std::optional<SoundSink> sink;
  int starts = 0;
  int stops = 0;
  bool throw_on_start = false;
  std::optional<std::string> refuse;

  bool gaps() override { return false; }
  Result<void, std::string> start(SoundSink given) override {
    // Counted before either failure, so a start that throws or refuses shows in the count too.
    ++starts;
    if (throw_on_start) throw std::runtime_error("no such device");
    if (refuse) return unexpected(*refuse);
    sink = std::move(given);
    return {};
  }
  void stop() override { ++stops; }
};

std::shared_ptr<MovieQueue> relay_queue() {
  return std::make_shared<MovieQueue>(std::make_shared<ManualTakeClock>(), 10, 100'000);
}

std::vector<queue_item::Sound> queued_sound(MovieQueue& queue) {
  std::vector<queue_item::Sound> found;
  while (auto item = queue.take_kind(ItemKind::sound)) found.push_back(std::get<queue_item::Sound>(std::move(*item)));
  return found;
}

// 960 floats are 480 stereo frames, which is 10 ms at 48 kHz.
const std::vector<float> kChunk(960, 0.25f);

TEST(SharedSound, TheTapGetsEveryChunkFirstAndTheTakeOnlyWhileAttached) {
  auto device = std::make_shared<RelayTestDevice>();
  auto shared = SharedSound::create(device);
  auto queue = relay_queue();
  std::vector<std::pair<Time, bool>> tapped;  // time, and whether the take's queue already had the chunk
  ASSERT_TRUE(shared->warm(std::make_shared<const std::function<void(std::span<const float>, Time)>>(
      [&](std::span<const float> samples, Time time) {
        EXPECT_EQ(samples.size(), kChunk.size());
        EXPECT_FALSE(shared->relay()->end());  // the tap runs outside the relay's lock
        tapped.emplace_back(time, queue->holds_sound());
      })));
  ASSERT_TRUE(device->sink);
  device->sink->sound(kChunk, Time{100});
  // No take is attached yet, so the chunk at 100 went to the tap alone.
  EXPECT_TRUE(queue->drained());

  ASSERT_TRUE(shared->start(SoundSink::direct(queue)));
  EXPECT_EQ(device->starts, 1);  // already running for the live feed
  device->sink->sound(kChunk, Time{200});
  shared->stop();
  device->sink->sound(kChunk, Time{300});
  EXPECT_EQ(device->stops, 0);  // still warm

  ASSERT_EQ(tapped.size(), 3u);
  // The queue was attached by then, so the false shows that the tap ran before the chunk was
  // pushed.
  EXPECT_EQ(tapped[1], (std::pair<Time, bool>{Time{200}, false}));
  const auto got = queued_sound(*queue);
  // Of the chunks at 100, 200 and 300, only the one at 200 fell between `start` and `stop`.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].time, Time{200});
}

TEST(SharedSound, ADelayLearnedBeforeTheTakeReachesItsQueueBeforeTheFirstChunk) {
  auto device = std::make_shared<RelayTestDevice>();
  auto shared = SharedSound::create(device);
  ASSERT_TRUE(shared->warm(nullptr));
  // No sink is attached at this point; the relay keeps the delay and `attach` hands it on.
  device->sink->set_delay(Time{20 * Time::per_millisecond});
  auto queue = relay_queue();
  ASSERT_TRUE(shared->start(SoundSink::direct(queue)));
  device->sink->sound(kChunk, Time{Time::per_second});
  const auto got = queued_sound(*queue);
  ASSERT_EQ(got.size(), 1u);
  // The queue adds the delay to the chunk's time: 1 s + 20 ms = 1.02 s.
  EXPECT_EQ(got[0].time, Time{Time::per_second + 20 * Time::per_millisecond});
  EXPECT_EQ(got[0].delay, Time{20 * Time::per_millisecond});
}

TEST(SharedSound, TheFirstEndWinsAndNoUserStartsTheDeviceAgain) {
  auto device = std::make_shared<RelayTestDevice>();
  auto shared = SharedSound::create(device);
  auto queue = relay_queue();
  ASSERT_TRUE(shared->start(SoundSink::direct(queue)));
  device->sink->ended("The microphone was unplugged.");
  device->sink->ended("Something else.");
  const Taken taken = queue->take_next(std::chrono::milliseconds(0));
  // `std::get` throws when the queue gave something other than an end notice, which fails the
  // test.
  const auto& ended = std::get<queue_item::Ended>(std::get<QueueItem>(taken));
  EXPECT_EQ(ended.reason, "The microphone was unplugged.");
  EXPECT_FALSE(ended.picture);
  // The second end was not passed on, so nothing follows the first.
  EXPECT_TRUE(queue->drained());
  EXPECT_EQ(shared->relay()->end(), (SoundEnd{"The microphone was unplugged."}));
  // This clears `running_`, so the refusals below come from the end kept in the relay and not from
  // the device still counting as running.
  shared->stop();
  EXPECT_EQ(shared->warm(nullptr).error(), "The microphone was unplugged.");
  EXPECT_EQ(shared->start(SoundSink::direct(queue)).error(), "The microphone was unplugged.");
  EXPECT_EQ(device->starts, 1);

  auto plain = std::make_shared<RelayTestDevice>();
  auto other = SharedSound::create(plain);
  ASSERT_TRUE(other->warm(nullptr));
  // With no reason given, later users get the stock sentence instead.
  plain->sink->ended(std::nullopt);
  EXPECT_EQ(other->start(SoundSink::direct(queue)).error(), "The sound source has stopped.");
}

TEST(SharedSound, CoolingDuringATakeLeavesTheDeviceRunningUntilTheTakeStops) {
  auto device = std::make_shared<RelayTestDevice>();
  auto shared = SharedSound::create(device);
  ASSERT_TRUE(shared->warm(nullptr));
  ASSERT_TRUE(shared->start(SoundSink::direct(relay_queue())));
  // Only the tap and the warm flag go here, since the take still has the device; the take's `stop`
  // then finds no other user and stops it.
  shared->cool();
  EXPECT_EQ(device->stops, 0);
  shared->stop();
  EXPECT_EQ(device->stops, 1);
  // The last handle going away stops a device that still runs.
  ASSERT_TRUE(shared->warm(nullptr));
  // An ordinary stop records no end in the relay, so the device may be started a second time.
  EXPECT_EQ(device->starts, 2);
  shared.reset();
  EXPECT_EQ(device->stops, 2);
}

TEST(SharedSound, StartFailuresComeBackAsSentences) {
  auto device = std::make_shared<RelayTestDevice>();
  auto shared = SharedSound::create(device);
  device->throw_on_start = true;
  EXPECT_EQ(shared->start(SoundSink::direct(relay_queue())).error(),
            "The capture call threw an exception (no such device).");
  device->throw_on_start = false;
  device->refuse = "The microphone is not allowed.";
  EXPECT_EQ(shared->warm(nullptr).error(), "The microphone is not allowed.");
  // A failed start leaves `running_` false and records no end, so the next call reaches the device
  // again: one throw, one refusal and one success make three starts.
  device->refuse.reset();
  EXPECT_TRUE(shared->start(SoundSink::direct(relay_queue())));
  EXPECT_EQ(device->starts, 3);
}

}  // namespace
}  // namespace corvelin::record
