#include "media/playback/sound_feed.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace corvelin::playback {
namespace {

using av::audio::AudioChunk;
using av::audio::AudioStream;
using av::audio::EndOfStream;
using av::audio::MediaTime;
using av::audio::StreamItem;

// The after sound's left channel at sample p is p, its right −p; the before sound's are halved.
float left_of(std::int64_t p, bool before = false) { return static_cast<float>(p) * (before ? 0.5f : 1.0f); }

struct FakeMixing {
  std::int64_t gap_from = 0, gap_to = 0;  // no blocks over [gap_from, gap_to)
  std::int64_t fail_at = std::numeric_limits<std::int64_t>::max();
  std::int64_t before_end = std::numeric_limits<std::int64_t>::max();
  bool refuse = false;
  std::vector<std::pair<std::int64_t, std::int64_t>> opened = {};  // sample ranges asked for
};

// Blocks of up to 1,000 frames over the range asked, with their composition times.
class RampStream final : public AudioStream {
 public:
  RampStream(const FakeMixing& fake, std::int64_t from, std::int64_t to, bool before)
      : fake_(fake), position_(from), end_(before ? std::min(to, fake.before_end) : to), before_(before) {}

  StreamItem next() override {
    if (position_ >= fake_.gap_from && position_ < fake_.gap_to) position_ = fake_.gap_to;
    if (position_ >= fake_.fail_at) return std::string("the disk went away");
    if (position_ >= end_) return EndOfStream{};
    std::int64_t stop = std::min(position_ + 1'000, end_);
    if (position_ < fake_.gap_from) stop = std::min(stop, fake_.gap_from);
    AudioChunk chunk;
    chunk.time = MediaTime{position_ * 2, 96'000, true};
    for (std::int64_t p = position_; p < stop; ++p) {
      chunk.samples.push_back(left_of(p, before_));
      chunk.samples.push_back(-left_of(p, before_));
    }
    chunk.frames = static_cast<std::uint64_t>(stop - position_);
    position_ = stop;
    return chunk;
  }
  void cancel() override { position_ = end_; }

 private:
  const FakeMixing& fake_;
  std::int64_t position_;
  std::int64_t end_;
  bool before_;
};

// One after track; with `before`, two before tracks (the fake tells them apart by count).
ViewerMix fake_mix(FakeMixing& fake, std::int64_t length, bool before = false) {
  ViewerMix mix;
  mix.tracks = std::make_shared<const Tracks>(1);
  if (before) mix.before = std::make_shared<const Tracks>(2);
  mix.length = length;
  mix.open = [&fake](const Tracks& tracks, Time start,
                     Time duration) -> Result<std::unique_ptr<AudioStream>, std::string> {
    if (fake.refuse) return unexpected(std::string("No sound in a.wav"));
    const std::int64_t from = start.flicks / Time::per_sample_48k;
    const std::int64_t to = from + duration.flicks / Time::per_sample_48k;
    fake.opened.emplace_back(from, to);
    return std::make_unique<RampStream>(fake, from, to, tracks.size() == 2);
  };
  return mix;
}

// Every block of a sound, checking that each starts where the one before ended.
std::vector<float> drain(ViewerSound& sound, std::int64_t first, std::size_t channels,
                         std::vector<std::size_t>* sizes = nullptr) {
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
  EXPECT_TRUE(fake.opened.empty());
}

TEST(ReverseSound, ReadsTwoSecondChunksForwardsAndPlaysThemBackwards) {
  FakeMixing fake;
  auto sound = make_sound(fake_mix(fake, 200'000), 100'000, true);
  const auto samples = drain(*sound, 0, 2);
  EXPECT_EQ(fake.opened, (std::vector<std::pair<std::int64_t, std::int64_t>>{{4'000, 100'000}, {0, 4'000}}));
  ASSERT_EQ(samples.size(), 200'000u);
  for (std::size_t i = 0; i < 100'000; ++i) {
    ASSERT_EQ(samples[i * 2], left_of(99'999 - static_cast<std::int64_t>(i))) << i;
    ASSERT_EQ(samples[i * 2 + 1], -left_of(99'999 - static_cast<std::int64_t>(i))) << i;
  }
  EXPECT_FALSE(make_sound(fake_mix(fake, 200'000), 0, true)->next());
}

TEST(PairedSound, ABeforeSoundThatEndsFirstIsSilenceForTheRest) {
  for (bool reverse : {false, true}) {
    FakeMixing fake{.before_end = 3'000};
    auto sound = make_sound(fake_mix(fake, 5'000, true), reverse ? 5'000 : 0, reverse);
    const auto samples = drain(*sound, 0, 4);
    ASSERT_EQ(samples.size(), 20'000u) << reverse;
    for (std::int64_t i = 0; i < 5'000; ++i) {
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
  EXPECT_EQ(ring.push(samples + 6, 4), 1u);
  EXPECT_EQ(ring.push(samples, 2), 0u);  // full
  float frame[2];
  ASSERT_TRUE(ring.pop(frame));
  EXPECT_EQ(frame[0], 1);
  EXPECT_EQ(ring.discard(2), 2u);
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
  start_feed_thread(feed, fake_mix(fake, 48'000 * 60), 0, false);
  while (feed->ring.available() < static_cast<std::uint64_t>(kRingFrames)) std::this_thread::yield();
  EXPECT_TRUE(feed->ready);
  EXPECT_FALSE(feed->done);
  feed->cancel = true;
  while (!feed->done) std::this_thread::yield();
  EXPECT_EQ(feed->pushed, static_cast<std::uint64_t>(kRingFrames));
}

}  // namespace
}  // namespace corvelin::playback
