/*
 * Checks the sounds, the ring and the feed against a fake mix whose left sample is a known
 * function of its position and whose right is the negated left, so a shifted, lost or swapped
 * sample shows up as a wrong value. The sound tests pull blocks through `drain`, which also checks
 * that they join up and stay within the block limit. The feed tests run the whole path, once on
 * the test's own thread and once on a real feed thread that is cancelled.
 */
#include "media/playback/sound_feed.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "media/playback/testing/ramp_mix.h"

namespace corvelin::playback {
namespace {

using testing_support::fake_mix;
using testing_support::FakeMixing;
using testing_support::left_of;

// Every block of a sound, checking that each starts where the one before ended.
std::vector<float> drain(ViewerSound& sound, std::int64_t first, std::size_t channels,
                         std::vector<std::size_t>* sizes = nullptr) {
  // `first` is the start expected of the first block: the mix position for forward sound, but 0
  // for reverse and paired sound, which count delivered frames.
  std::vector<float> all;
  std::int64_t expected = first;
  while (auto block = sound.next()) {
    EXPECT_EQ(block->start, expected);
    const std::size_t frames = block->samples.size() / channels;
    EXPECT_LE(frames, static_cast<std::size_t>(kBlockFrames));
    if (sizes) sizes->push_back(frames);
    expected += static_cast<std::int64_t>(frames);
    all.insert(all.end(), block->samples.begin(), block->samples.end());
  }
  return all;
}

TEST(ForwardSound, WithoutSoundTracksPlaysSilenceToTheEnd) {
  ViewerMix mix;
  mix.length = 10'000;
  auto sound = make_sound(mix, 0, false);
  std::vector<std::size_t> sizes;
  const auto samples = drain(*sound, 0, 2, &sizes);
  // 10,000 frames of silence split at the block limit: 4,800 + 4,800 leaves 400.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{4'800, 4'800, 400}));
  EXPECT_EQ(samples, std::vector<float>(20'000, 0.0f));
}

TEST(ForwardSound, KeepsEverySampleAtItsPosition) {
  struct Case {
    const char* name;
    FakeMixing fake;
    std::int64_t start;
    std::int64_t sounding_to;  // silence from here
  };
  constexpr std::int64_t kLength = 9'000;
  const Case cases[] = {
      {"the whole mix", {}, 0, kLength},
      {"from inside a block", {}, 2'345, kLength},
      {"a gap in the mix", {.gap_from = 1'500, .gap_to = 7'200}, 0, kLength},
      {"a read that fails", {.fail_at = 3'000}, 0, 3'000},
      {"a mix that won't open", {.refuse = true}, 0, 0},
  };
  for (Case c : cases) {
    auto sound = make_sound(fake_mix(c.fake, kLength), c.start, false);
    const auto samples = drain(*sound, c.start, 2);
    // The length is the same in every case, since a gap, a failed read and a refused open are
    // filled with silence up to the end rather than cutting the sound short.
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(kLength - c.start) * 2) << c.name;
    for (std::int64_t p = c.start; p < kLength; ++p) {
      const bool sounding = p < c.sounding_to && !(p >= c.fake.gap_from && p < c.fake.gap_to);
      const auto at = static_cast<std::size_t>(p - c.start) * 2;
      ASSERT_EQ(samples[at], sounding ? left_of(p) : 0.0f) << c.name << " at " << p;
      ASSERT_EQ(samples[at + 1], sounding ? -left_of(p) : 0.0f) << c.name << " at " << p;
    }
  }
}

TEST(ForwardSound, AtOrAfterTheEndYieldsNothing) {
  FakeMixing fake;
  for (std::int64_t start : {9'000, 12'000}) {
    auto sound = make_sound(fake_mix(fake, 9'000), start, false);
    EXPECT_FALSE(sound->next());
  }
  // An empty range returns before the opener is called, so the fake records no opening.
  EXPECT_TRUE(fake.opened.empty());
}

TEST(ReverseSound, ReadsTwoSecondChunksForwardsAndPlaysThemBackwards) {
  FakeMixing fake;
  auto sound = make_sound(fake_mix(fake, 200'000), 100'000, true);
  const auto samples = drain(*sound, 0, 2);
  // The first chunk reaches back 96,000 frames from 100,000 to 4,000, and the second takes the
  // 4,000 that remain. Both ranges are opened in forward order; the reversal happens in memory.
  EXPECT_EQ(fake.opened, (std::vector<std::pair<std::int64_t, std::int64_t>>{{4'000, 100'000}, {0, 4'000}}));
  ASSERT_EQ(samples.size(), 200'000u);
  for (std::size_t i = 0; i < 100'000; ++i) {
    ASSERT_EQ(samples[i * 2], left_of(99'999 - static_cast<std::int64_t>(i))) << i;
    ASSERT_EQ(samples[i * 2 + 1], -left_of(99'999 - static_cast<std::int64_t>(i))) << i;
  }
  // Nothing lies before sample 0, so reverse playback from there ends at once.
  EXPECT_FALSE(make_sound(fake_mix(fake, 200'000), 0, true)->next());
}

TEST(PairedSound, ABeforeSoundThatEndsFirstIsSilenceForTheRest) {
  for (bool reverse : {false, true}) {
    FakeMixing fake{.before_end = 3'000};
    auto sound = make_sound(fake_mix(fake, 5'000, true), reverse ? 5'000 : 0, reverse);
    const auto samples = drain(*sound, 0, 4);
    ASSERT_EQ(samples.size(), 20'000u) << reverse;
    for (std::int64_t i = 0; i < 5'000; ++i) {
      // Playing backwards, output frame 0 is mix frame 4,999, so the before sound's silence covers
      // the first 2,000 frames instead of the last 2,000.
      const std::int64_t p = reverse ? 4'999 - i : i;
      const float* frame = &samples[static_cast<std::size_t>(i) * 4];
      const float before = p < 3'000 ? left_of(p, true) : 0.0f;
      ASSERT_EQ((std::vector<float>(frame, frame + 4)), (std::vector<float>{left_of(p), -left_of(p), before, -before}))
          << reverse << " at " << p;
    }
  }
}

TEST(Ring, PushesWholeFramesThatFitAndReadsThemInOrder) {
  Ring ring(2, 4);
  const float samples[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(ring.push(samples, 7), 3u);  // the seventh float is half a frame
  // Resumes at float 6, the start of the fourth frame, because the previous push took only three
  // whole frames.
  EXPECT_EQ(ring.push(samples + 6, 4), 1u);
  EXPECT_EQ(ring.push(samples, 2), 0u);  // full
  float frame[2];
  ASSERT_TRUE(ring.pop(frame));
  EXPECT_EQ(frame[0], 1);
  EXPECT_EQ(ring.discard(2), 2u);
  // Four frames were written and three consumed, so the next goes to slot 4 % 4 = 0 while the
  // frame starting with 7 still waits in slot 3.
  EXPECT_EQ(ring.push(samples + 8, 2), 1u);  // wraps to the first slot
  EXPECT_EQ(ring.available(), 2u);
  ASSERT_TRUE(ring.pop(frame));
  EXPECT_EQ(frame[0], 7);
  ASSERT_TRUE(ring.pop(frame));
  EXPECT_EQ(frame[0], 9);
  EXPECT_FALSE(ring.pop(frame));
  EXPECT_EQ(ring.discard(5), 0u);
}

TEST(Feed, FillsTheRingAndEnds) {
  struct Case {
    const char* name;
    std::int64_t length;
    std::int64_t start;
    bool before;
  };
  const Case cases[] = {
      {"a second of sound", 48'000, 0, false},
      {"queued at the end", 48'000, 48'000, false},
      {"paired, from the middle", 48'000, 6'000, true},
      {"less than ready needs", 1'000, 0, false},
  };
  for (const Case& c : cases) {
    FakeMixing fake;
    auto feed = std::make_shared<Feed>(c.before ? 4 : 2);
    // Runs on this thread with nobody popping, so it returns only because each case fits in the
    // ring's 96,000 frames; a longer sound would keep it waiting for room.
    fill_feed(feed, fake_mix(fake, c.length, c.before), c.start, false);
    EXPECT_TRUE(feed->done && feed->ready) << c.name;
    EXPECT_EQ(feed->pushed, static_cast<std::uint64_t>(c.length - c.start)) << c.name;
    EXPECT_EQ(feed->ring.available(), feed->pushed) << c.name;
    std::vector<float> frame(feed->ring.channels());
    if (feed->ring.pop(frame.data())) {
      EXPECT_EQ(frame[0], left_of(c.start)) << c.name;
    }
  }
}

TEST(Feed, ACancelledFeedStopsWithTheRingFull) {
  FakeMixing fake;
  auto feed = std::make_shared<Feed>(2);
  // A minute of sound is far more than the ring holds, so without a consumer the feed can't finish
  // and ends up retrying on a full ring.
  start_feed_thread(feed, fake_mix(fake, 48'000 * 60), 0, false);
  while (feed->ring.available() < static_cast<std::uint64_t>(kRingFrames)) std::this_thread::yield();
  EXPECT_TRUE(feed->ready);
  EXPECT_FALSE(feed->done);
  feed->cancel = true;
  while (!feed->done) std::this_thread::yield();
  // Nothing was popped, so the total stays at exactly one ring, however often the push was retried
  // before the cancel.
  EXPECT_EQ(feed->pushed, static_cast<std::uint64_t>(kRingFrames));
}

}  // namespace
}  // namespace corvelin::playback
