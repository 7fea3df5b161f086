/*
 * Checks the warm-up from its lists of frame times up to the thread that walks them. The time
 * lists are compared directly. The walks are observed through a counting decoder, whose record of
 * requested times shows which frames were visited and in what order. That works because the
 * compositions used for it have one-frame segments, so each frame needs a decode of its own. The
 * thread tests use compositions without lanes and rely on the warmer's own counters.
 */
#include "media/playback/warm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "media/playback/testing/playback_test_support.h"

namespace corvelin::playback {
namespace {

using testing_support::composition;
using testing_support::CountingDecoder;
using testing_support::frames;
using testing_support::kFrame;

// Turns frame numbers into their start times, so expected orders can be written as plain indexes.
std::vector<Time> frame_list(std::initializer_list<std::int64_t> indexes) {
  std::vector<Time> out;
  for (const std::int64_t i : indexes) out.push_back(frames(i));
  return out;
}

TEST(Warm, WalksFromThePlayheadAndWrapsRound) {
  struct Case {
    const char* name;
    Time duration;
    Time from;
    std::vector<Time> expected;
  };
  // The first time is the frame holding `from`, limited to the frames there are, and the rest
  // follow with a wrap. Frame 40 of 4 therefore starts at 3 and goes on with 0, 1, 2. The part
  // frame case has three starts because its last unit needs a frame too.
  const Case cases[] = {
      {"from the middle", frames(10), frames(7), frame_list({7, 8, 9, 0, 1, 2, 3, 4, 5, 6})},
      {"inside a frame", frames(4), frames(2) + Time{1}, frame_list({2, 3, 0, 1})},
      {"past the end", frames(4), frames(40), frame_list({3, 0, 1, 2})},
      {"before the start", frames(3), Time{-5 * Time::per_second}, frame_list({0, 1, 2})},
      {"a part frame at the end", frames(2) + Time{1}, Time{}, frame_list({0, 1, 2})},
      {"nothing to walk", Time{}, frames(3), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(warm_times(c.duration, kFrame, c.from), c.expected) << c.name;
}

TEST(Warm, RangesKeepTheFramesStartingInsideBeforeTheEnd) {
  struct Case {
    const char* name;
    Time start;
    Time length;
    std::vector<Time> expected;
  };
  const Time half{kFrame.flicks / 2};
  // The composition is ten frames long. A frame belongs to a range by its start alone: from 2.5
  // frames for 3 frames the range ends at 5.5, so frame 2 is left out and frame 5 is kept although
  // it runs past the end.
  const Case cases[] = {
      {"starts between frames", frames(2) + half, frames(3), frame_list({3, 4, 5})},
      {"runs past the end", frames(8), frames(5), frame_list({8, 9})},
      {"starts before 0", frames(-2), frames(4), frame_list({0, 1})},
      {"empty", frames(4), Time{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(range_times(frames(10), kFrame, c.start, c.length), c.expected) << c.name;

  // The frames prepared are those of the range: each one-frame segment is looked at once.
  const auto built = composition(10, 1, 1);
  CountingDecoder decoder;
  // The decoder is passed in so that its record can be read; without one, the process-wide decoder
  // would be used.
  prepare_range(*built, frames(2) + half, frames(3), &decoder);
  EXPECT_EQ(decoder.asked(), frame_list({3, 4, 5}));
}

TEST(FirstFrames, SizesEachLaneSegmentOnceWithoutPixels) {
  const auto built = composition(10, 2, 5);
  // Frames 5 to 9 of lane 1 now carry their own size, different from the decoder's 4 by 2, so the
  // test can tell which of the two was used.
  built->lanes[1][1].decode_size = av::FrameSize{6, 4};
  CountingDecoder decoder;
  FirstFrames sources(*built, decoder);
  // Gives nothing when the lane has no picture and -1 by -1 when the picture isn't a placeholder,
  // so neither can pass for a real size.
  const auto size_at = [&](Time t, std::size_t lane) -> std::optional<std::pair<double, double>> {
    sources.set_time(t);
    const std::optional<image::Image> placeholder = sources.frame(lane);
    if (!placeholder) return std::nullopt;
    const auto* source = placeholder->as<image::Node::Source>();
    if (source == nullptr || !std::holds_alternative<image::SourcePixels::Placeholder>(source->pixels.kind))
      return std::pair{-1.0, -1.0};
    // The placeholder must carry the source's pixel layout as well as its size.
    EXPECT_EQ(std::get<image::SourcePixels::Placeholder>(source->pixels.kind).format,
              static_cast<std::uint8_t>(PixelLayout::bgra));
    return std::pair{placeholder->extent().width, placeholder->extent().height};
  };
  // Three times within the first five-frame segment, on both lanes: six questions that should cost
  // two decodes.
  for (const Time t : {frames(1), frames(3), frames(4)}) {
    EXPECT_EQ(size_at(t, 0), (std::pair{4.0, 2.0}));
    EXPECT_EQ(size_at(t, 1), (std::pair{4.0, 2.0}));
  }
  EXPECT_EQ(size_at(frames(6), 1), (std::pair{6.0, 4.0})) << "a decode size needs no decoding";
  EXPECT_EQ(size_at(frames(7), 0), (std::pair{4.0, 2.0}));
  // The last segment ends at frame 10 and doesn't include it.
  EXPECT_EQ(size_at(frames(10), 0), std::nullopt);
  // Only lanes 0 and 1 exist; a lane beyond them is answered with nothing.
  EXPECT_EQ(size_at(frames(1), 2), std::nullopt);
  // The first frame of each (lane, segment) once: lane 0 and lane 1 at 0, lane 0 at 5.
  EXPECT_EQ(decoder.asked(), frame_list({0, 0, 5}));

  EXPECT_FALSE(sources.failed(0));
  EXPECT_TRUE(sources.is_streaming(0));
  EXPECT_FALSE(sources.graphic(*built->scene->clip("cam"), graphics::SceneGraphic{}, Time{}));
}

TEST(Warm, PlanFramesStopsWhenAsked) {
  const auto built = composition(6, 1, 1);
  // Starting at frame 4 of 6 makes the order 4, 5, 0, 1, 2, 3, which differs from plain time
  // order, so the decoder's record proves that the list is followed as given.
  const std::vector<Time> times = warm_times(built->duration, kFrame, frames(4));
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> count{0};
  std::atomic<std::uint64_t> prepared{0};
  CountingDecoder decoder;
  EXPECT_TRUE(plan_frames(*built, times, stop, count, prepared, &decoder));
  EXPECT_EQ(count.load(), 6u);
  EXPECT_EQ(decoder.asked(), frame_list({4, 5, 0, 1, 2, 3}));

  // With the flag already up, the walk must return before its first frame, so the cleared count
  // stays at zero.
  stop = true;
  count = 0;
  EXPECT_FALSE(plan_frames(*built, times, stop, count, prepared, &decoder));
  EXPECT_EQ(count.load(), 0u);
}

TEST(Warmer, WalksEveryFrameOnItsThread) {
  Warmer warmer = Warmer::start(composition(12, 0), frames(5));
  // A limit on the wait, so that a walk that never finishes fails the test instead of hanging it.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!warmer.done() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(warmer.done());
  // Exact once `done` is seen, because the flag is set only after the last frame has been counted.
  EXPECT_EQ(warmer.frames(), 12u);
}

TEST(Warmer, DroppingStopsTheWalk) {
  // Ten hours of frames: far more than the walk gets through before it is dropped.
  std::optional<Warmer> warmer = Warmer::start(composition(30 * 36'000, 0), Time{});
  // Reads the progress while the walk may still be running; the counters are atomic, so this needs
  // no lock.
  EXPECT_FALSE(warmer->done());
  EXPECT_LT(warmer->frames(), 30u * 36'000);
  warmer.reset();  // returns once the frame in progress is prepared
  Warmer moved = Warmer::start(composition(30 * 36'000, 0), Time{});
  // Covers move assignment over a running walk. It returns only after the old thread has ended, so
  // if the stop were not passed on, the test would sit through all 1,080,000 frames.
  moved = Warmer::start(composition(2, 0), Time{});  // the first walk is stopped and joined
}

}  // namespace
}  // namespace corvelin::playback
