#include "media/playback/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace corvelin::playback {
namespace {

TEST(HostClock, RunsForwardInSeconds) {
  const double first = host_now();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double second = host_now();
  EXPECT_GT(second - first, 0.004);
  EXPECT_LT(second - first, 5.0);
}

// Every field of stamp k is derived from k, so a reading that mixes two stamps shows at once.
Stamp stamp_of(std::uint64_t k) {
  return {static_cast<std::int64_t>(k),
          static_cast<double>(k) * 2,
          static_cast<double>(k) * 3,
          k,
          (k & 1) != 0,
          (k & 2) != 0};
}

TEST(Clock, ReadersNeverSeeAMixOfTwoStamps) {
  Clock clock;
  EXPECT_EQ(clock.stamp(), Stamp{});
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (std::uint64_t k = 1; k <= 200'000; ++k) clock.write(stamp_of(k));
    done = true;
  });
  std::uint64_t readings = 0;
  std::uint64_t last = 0;
  while (!done || readings == 0) {
    const Stamp read = clock.stamp();
    ASSERT_EQ(read, stamp_of(read.generation));
    ASSERT_GE(read.generation, last);
    last = read.generation;
    ++readings;
  }
  writer.join();
  EXPECT_EQ(clock.stamp(), stamp_of(200'000));
}

TEST(Clock, ATryWhileAnotherWriterHoldsTheLockSkips) {
  Clock clock;
  std::atomic<bool> go{false};
  std::atomic<std::uint64_t> skipped{0};
  std::thread other([&] {
    while (!go) std::this_thread::yield();
    for (std::uint64_t k = 1; k <= 50'000; ++k)
      if (!clock.try_write(stamp_of(k))) ++skipped;
  });
  go = true;
  for (std::uint64_t k = 1; k <= 50'000; ++k) clock.write(stamp_of(100'000 + k));
  other.join();
  const Stamp last = clock.stamp();
  EXPECT_EQ(last, stamp_of(last.generation));
  EXPECT_TRUE(clock.try_write(stamp_of(7)));
  EXPECT_EQ(clock.stamp(), stamp_of(7));
}

TEST(Stamp, SampleHeardAtAHostTime) {
  const Stamp paused{1'000, 500, 10, 1, false, false};
  EXPECT_EQ(paused.sample_at(0), 1'000);
  EXPECT_EQ(paused.sample_at(99), 1'000);

  const Stamp forward{1'000, 0, 10, 1, false, true};
  EXPECT_FALSE(forward.heard_by(9.5));
  EXPECT_EQ(forward.sample_at(9.5), 1'000);  // not begun: the position until its time comes
  EXPECT_TRUE(forward.heard_by(10));
  EXPECT_EQ(forward.sample_at(10.5), 1'000 + 24'000);

  const Stamp reverse{96'000, 480, 10, 1, true, true};
  EXPECT_TRUE(reverse.heard_by(9));
  EXPECT_EQ(reverse.sample_at(10), 96'000 - 480);
  EXPECT_EQ(reverse.sample_at(11), 96'000 - 48'480);
  EXPECT_EQ(reverse.sample_at(0), 96'000);  // never runs backwards past its start

  // A buffer of 960 samples from the 480th on: nothing is heard past its end until the device asks again.
  const Stamp handed{1'000, 480, 10, 1, false, true, 1'440};
  EXPECT_EQ(handed.sample_at(10), 1'480);
  EXPECT_EQ(handed.sample_at(10.0078125), 1'855);  // 375 samples on, within the buffer
  EXPECT_EQ(handed.sample_at(11.5), 2'440);
  EXPECT_EQ(handed.played_by(11.5), 1'440);
  const Stamp handed_back{96'000, 0, 10, 1, true, true, 480};
  EXPECT_EQ(handed_back.sample_at(12), 96'000 - 480);
}

}  // namespace
}  // namespace corvelin::playback
