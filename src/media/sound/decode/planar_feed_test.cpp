/*
 * Drives PlanarFeed from a scripted source whose samples carry their own index, so a lost,
 * repeated or shifted frame shows up as a wrong number. The helper pull() requests frames the way
 * a processor would, and the source counts how often it is asked, which lets the tests check that
 * the feed reads no more than it needs and stops after the end or a failure.
 */
#include "media/sound/decode/planar_feed.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <vector>

namespace corvelin::av::audio {
namespace {

// A scripted input: chunks of stereo frames whose left sample is the frame's index in the script and whose
// right sample is its negative, then the end or a failure.
class ScriptedSource final : public VoiceSource {
 public:
  // An aggregate, so a test spells out only the leading fields it needs: {1000, 5.0, true, 0} is a
  // timed chunk with a timescale of 0.
  struct Chunk {
    std::size_t frames;
    double seconds;     // presentation time
    bool timed = true;  // false: the chunk's time is invalid
    std::int32_t timescale = 48000;
  };
  ScriptedSource(std::vector<Chunk> chunks, std::optional<MediaError> failure, int* calls)
      : chunks_(chunks.begin(), chunks.end()), failure_(std::move(failure)), calls_(calls) {}

  Result<bool, MediaError> next_chunk(const AudioReader::Consumer& on_chunk) override {
    // Counts calls that find the script empty too, which is how asking again after the end would
    // be noticed.
    ++*calls_;
    if (chunks_.empty()) {
      // The failure is given once; a further call would report a plain end, so only the call count
      // reveals it.
      if (failure_) return unexpected(*std::exchange(failure_, std::nullopt));
      return false;
    }
    const Chunk chunk = chunks_.front();
    chunks_.pop_front();
    std::vector<float> samples;
    // The index runs on across chunks, so the second of two 300-frame chunks starts at 301.
    for (std::size_t f = 0; f < chunk.frames; ++f, ++next_) {
      samples.push_back(static_cast<float>(next_));
      samples.push_back(-static_cast<float>(next_));
    }
    // 1.01 s at 48,000 becomes 48,480. A timescale of 0 yields 0 over 0, which the feed treats as
    // no time.
    const MediaTime time{std::llround(chunk.seconds * static_cast<double>(chunk.timescale)), chunk.timescale,
                         chunk.timed};
    // The samples live only until this call returns; the feed copies them into its buffer.
    auto consumed = on_chunk(samples, chunk.frames, time);
    if (!consumed) return unexpected(consumed.error());
    return true;
  }

 private:
  std::deque<Chunk> chunks_;
  std::optional<MediaError> failure_;
  int* calls_;
  std::size_t next_ = 1;  // 0 stands for silence in the checks
};

struct Pulled {
  std::vector<float> left, right;
};

Pulled pull(PlanarFeed& feed, std::size_t frames) {
  // Filled with 99 beforehand, so a frame that fill() leaves unwritten is not mistaken for
  // silence.
  Pulled out{std::vector<float>(frames, 99.0f), std::vector<float>(frames, 99.0f)};
  const std::array<std::span<float>, 2> outputs{out.left, out.right};
  feed.fill(outputs, frames);
  return out;
}

PlanarFeed feed_of(std::vector<ScriptedSource::Chunk> chunks, int* calls, double start = 0,
                   std::optional<MediaError> failure = std::nullopt) {
  // The source keeps the pointer to the counter, so the test's variable has to outlive the feed.
  return PlanarFeed(std::make_unique<ScriptedSource>(std::move(chunks), std::move(failure), calls), 2, 48'000, start);
}

TEST(PlanarFeed, LinesTheFirstChunkUpWithTheRangeStart) {
  int calls = 0;
  // Stamped 10 ms after the start: 480 frames of silence first.
  PlanarFeed late = feed_of({{1000, 1.01}}, &calls, 1.0);
  // One frame more than the 480 of silence, to reach the first real sample.
  Pulled a = pull(late, 481);
  EXPECT_EQ(a.left[479], 0.0f);
  EXPECT_EQ(a.left[480], 1.0f);
  EXPECT_EQ(a.right[480], -1.0f);
  EXPECT_EQ(late.lead_in(), 480u);

  // Stamped 10 ms early: its first 480 frames are dropped.
  PlanarFeed early = feed_of({{1000, 0.99}}, &calls, 1.0);
  EXPECT_EQ(pull(early, 1).left[0], 481.0f);
}

TEST(PlanarFeed, TheLeadInCountsAsDeliveredAndAnUntimedChunkStartsTheRange) {
  struct Case {
    ScriptedSource::Chunk first;
    std::uint64_t lead_in;
    float first_sample;  // the first frame the feed delivers that isn't lead-in silence
    std::uint64_t ended;
  };
  // The ends follow from the offset of 480 frames: 1000 + 480 = 1480 when late and 1000 - 480 =
  // 520 when early. A chunk of 100 frames is used up by the skip, so the feed ends at 0.
  const Case cases[] = {
      {{1000, 1.01}, 480, 1, 1480},
      {{1000, 0.99}, 0, 481, 520},
      {{1000, 1.0}, 0, 1, 1000},
      {{1000, 5.0, false}, 0, 1, 1000},    // an invalid time
      {{1000, 5.0, true, 0}, 0, 1, 1000},  // a timescale of 0
      {{100, 0.99}, 0, 0, 0},              // the whole chunk lies before the range: nothing real comes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ended);
    int calls = 0;
    PlanarFeed feed = feed_of({c.first}, &calls, 1.0);
    // Asking past the end is what sets ended().
    const Pulled p = pull(feed, 2000);  // more than the input holds
    EXPECT_EQ(feed.lead_in(), c.lead_in);
    EXPECT_EQ(p.left[c.lead_in], c.first_sample);
    EXPECT_EQ(feed.ended(), c.ended) << "lead-in included";
    EXPECT_EQ(feed.total(), c.ended);
    for (std::size_t i = c.ended; i < 2000; ++i) ASSERT_EQ(p.left[i], 0.0f) << i;
  }
}

TEST(PlanarFeed, ADecodingFailureWaitsForItsOwnerAcrossLaterRequests) {
  int calls = 0;
  // The first chunk alone is lined up by its time; later ones are appended as they come.
  PlanarFeed feed = feed_of({{300, 0}, {300, 300 / 48'000.0}}, &calls, 0, MediaError::failed("broken"));
  // The first chunk's 300 frames cover this request, so the source is asked once and the failure
  // is still ahead.
  EXPECT_EQ(pull(feed, 256).left[255], 256.0f);
  EXPECT_FALSE(feed.finished()) << "the failure is not read ahead of need";
  const Pulled failing = pull(feed, 512);  // the real frames up to the failure, then silence
  // 44 frames are left of the first chunk and 300 come from the second, so index 343 holds the
  // last real one, number 600.
  EXPECT_EQ(failing.left[343], 600.0f);
  EXPECT_EQ(failing.left[344], 0.0f);
  EXPECT_EQ(pull(feed, 64).left, std::vector<float>(64, 0.0f));
  // Taken after the failure has been met, so the count must stay the same from here on.
  const int asked = calls;
  EXPECT_EQ(pull(feed, 64).right, std::vector<float>(64, 0.0f));
  EXPECT_EQ(calls, asked) << "a failed reader is not asked again";
  EXPECT_EQ(feed.ended(), 600u);
  const auto error = feed.take_error();
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, MediaError::failed("broken"));
  // Taking the error empties it, so the owner sees one failure once.
  EXPECT_FALSE(feed.take_error());
}

TEST(PlanarFeed, SplitsChunksAcrossRequestsThenPadsWithSilence) {
  int calls = 0;
  PlanarFeed feed = feed_of({{300, 0}, {500, 300 / 48'000.0}, {7, 800 / 48'000.0}}, &calls);
  std::vector<float> left;
  // Three requests take 768 of the 807 frames and cross the chunk borders at 300 and 800 or stop
  // short of them, so the end is not met yet.
  for (const std::size_t n : {256, 256, 256}) {
    const Pulled p = pull(feed, n);
    left.insert(left.end(), p.left.begin(), p.left.end());
    EXPECT_FALSE(feed.ended());
  }
  // 39 real frames remain, followed by 61 of silence.
  const Pulled last = pull(feed, 100);
  left.insert(left.end(), last.left.begin(), last.left.end());
  for (std::size_t i = 0; i < 807; ++i) ASSERT_EQ(left[i], static_cast<float>(i + 1)) << i;
  for (std::size_t i = 807; i < left.size(); ++i) ASSERT_EQ(left[i], 0.0f) << i;
  EXPECT_EQ(feed.ended(), 807u);
  EXPECT_EQ(feed.total(), 807u);
  // Finished inputs are not asked again.
  const int asked = calls;
  pull(feed, 10);
  EXPECT_EQ(calls, asked);
  EXPECT_EQ(feed.ended(), 807u);
}

TEST(PlanarFeed, KeepsADecodingFailureForItsOwnerAndAnswersSilence) {
  int calls = 0;
  PlanarFeed feed = feed_of({{100, 0}}, &calls, 0, MediaError::failed("Audio decoding failed: broken"));
  const Pulled p = pull(feed, 150);
  EXPECT_EQ(p.left[99], 100.0f);
  EXPECT_EQ(p.left[100], 0.0f);
  EXPECT_EQ(feed.ended(), 100u);
  const auto error = feed.take_error();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text(), "Audio decoding failed: broken");
  EXPECT_FALSE(feed.take_error());
  // Taking the error does not restart the feed; it goes on answering with zeros.
  EXPECT_EQ(pull(feed, 4).left, std::vector<float>(4, 0.0f));
}

TEST(PlanarFeed, LongInputsAreDeliveredWhole) {
  // Enough frames to make the feed drop delivered samples from its buffer several times.
  int calls = 0;
  // One chunk of 200,000 samples. Each request below moves on by 8,192 of them, so the ninth, at
  // 73,728, is the first to pass the compaction limit of 65,536.
  PlanarFeed feed = feed_of({{100'000, 0}}, &calls);
  std::size_t checked = 0;
  while (checked < 100'000) {
    const Pulled p = pull(feed, 4096);
    // The right channel is checked, so a drop that split a frame between its two samples would
    // show as well.
    for (std::size_t i = 0; i < p.left.size() && checked < 100'000; ++i, ++checked)
      ASSERT_EQ(p.right[i], -static_cast<float>(checked + 1));
  }
}

TEST(PlanarFeed, InterleaveTakesTheAskedFramesOfEachChannel) {
  const std::vector<float> left{1, 2, 3, 4}, right{-1, -2, -3, -4};
  const std::array<std::span<const float>, 2> planar{left, right};
  // Starts at frame 1, the second of each channel, and takes two.
  EXPECT_EQ(interleave(planar, 1, 2), (std::vector<float>{2, -2, 3, -3}));
  // Starting at the very end is fine as long as no frames are asked for.
  EXPECT_TRUE(interleave(planar, 4, 0).empty());
}

}  // namespace
}  // namespace corvelin::av::audio
