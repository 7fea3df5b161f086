#include "media/analysis/matte/matte_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

#include "core/files/testing/scratch_home.h"
#include "media/analysis/matte/matte_writer.h"
#include "media/analysis/matte/matte_writing.h"
#include "media/analysis/matte/testing/brightness_segmenter.h"
#include "media/analysis/matte/testing/rvm_graphs.h"
#include "media/io/encode/encoded_movie_writer.h"
#include "media/io/frames/pixel_pool.h"
#include "media/jobs/job_context.h"

namespace corvelin::matte_job {
namespace {

namespace fs = std::filesystem;
using corvelin::testing::BrightnessSegmenter;
using corvelin::testing::SegmenterScript;

constexpr std::uint32_t kWidth = 32;
constexpr std::uint32_t kHeight = 24;

Time frame_time(std::size_t i) { return Time{static_cast<std::int64_t>(i) * (Time::per_second / 30)}; }

// Grey frames of these levels at 30 a second, then the end or, with `error_after`, a decode error after that
// many frames.
FrameSource frames_of(std::vector<std::uint8_t> levels, std::optional<std::size_t> error_after = std::nullopt) {
  auto pool = encode::make_pool(kWidth, kHeight, PixelLayout::video_range_420);
  return [pool, levels = std::move(levels), error_after,
          n = std::size_t{0}]() mutable -> Result<std::optional<video_io::VideoFrame>, MediaError> {
    if (error_after && n == *error_after) return unexpected(MediaError::failed("The decoder gave up at frame 3"));
    if (n == levels.size()) return std::optional<video_io::VideoFrame>();
    av::libav::Frame frame = pool->frame();
    for (int y = 0; y < frame->height; ++y)
      std::memset(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0], levels[n], kWidth);
    for (int y = 0; y < frame->height / 2; ++y)
      std::memset(frame->data[1] + static_cast<std::ptrdiff_t>(y) * frame->linesize[1], 128, kWidth);
    const Time time = frame_time(n++);
    return std::optional(video_io::VideoFrame{
        std::make_shared<const av::platform::PixelBuffer>(std::move(frame), time.seconds()), time});
  };
}

// What a call of `write` gave: "more", "end" or the error's text.
std::string outcome(const Result<bool, MediaError>& written) {
  if (!written) return written.error().text();
  return *written ? "more" : "end";
}

AnalysisSettings settings_of(bool steady) {
  AnalysisSettings settings;
  settings.matte_steady = steady;
  settings.matte_props = false;
  return settings;
}

std::unique_ptr<MattePipeline> pipeline_of(FrameSource frames, bool steady, std::size_t workers,
                                           SegmenterScript script = {}) {
  auto made = MattePipeline::create(std::move(frames), kWidth, kHeight, settings_of(steady), workers, false,
                                    BrightnessSegmenter::source(std::move(script)));
  EXPECT_TRUE(made) << made.error().text();
  return made ? std::move(*made) : nullptr;
}

// Waits, up to a few seconds, until `ready` holds under the shared lock.
template <class F>
bool eventually(Shared& shared, F ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    {
      std::lock_guard lock(shared.mutex);
      if (ready()) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

class MatteWritingTest : public ::testing::Test {
 protected:
  std::unique_ptr<av::EncodedMovieWriter> writer() {
    video_io::VideoTrackShape shape;
    shape.frame_rate = 30;
    shape.time_scale = 600;
    auto made = matte_writer::make_writer(shape, kWidth, kHeight, scratch_.root());
    EXPECT_TRUE(made) << made.error().text();
    return made ? std::move(*made) : nullptr;
  }
  fs::path movie() const { return scratch_.root() / matte_writer::file_name; }

  std::vector<std::pair<Time, int>> read_back() const { return corvelin::testing::centre_levels(movie()); }

  ScratchHome scratch_{"matte-writing"};
};

TEST(MattePipeline, SizesAndRefusedPools) {
  for (const auto& [side, motion] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {1920, 480}, {1080, 270}, {562, 140}, {12, 3}, {11, 2}, {2, 2}})
    EXPECT_EQ(motion_side(side), motion) << side;

  auto one = pipeline_of(frames_of({}), false, 0);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->workers(), 1u);  // 0 runs as 1
  EXPECT_EQ(one->motion_width(), 8u);
  EXPECT_EQ(one->motion_height(), 6u);

  for (const auto& [width, height] :
       std::vector<std::pair<std::int64_t, std::int64_t>>{{std::int64_t{1} << 33, 2}, {2, -2}, {0, 2}}) {
    auto refused = MattePipeline::create(frames_of({}), width, height, AnalysisSettings{}, 1, false, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), MediaError::failed(fmt::format("Couldn't make a {}x{} frame pool", width, height)));
  }
}

// Frames are taken one call of `write(1)` at a time: without steadying each is appended as it is taken and no
// motion picture is built; with it the first append comes after the fifth frame and the last four at the end.
TEST_F(MatteWritingTest, SteadyingDelaysAppendsByFourFrames) {
  struct Case {
    std::string label;
    bool steady;
    std::size_t frames;
    std::size_t workers;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> taken_written;  // after each write(1) that has more
  };
  const Case cases[] = {
      {"plain", false, 6, 3, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}},
      {"steadied", true, 6, 3, {{5, 1}, {6, 2}}},
      {"plain, one frame", false, 1, 2, {{1, 1}}},
      {"steadied, one frame", true, 1, 2, {}},
      {"no workers asked", false, 3, 0, {{1, 1}, {2, 2}, {3, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::uint8_t> levels;
    for (std::size_t i = 0; i < c.frames; ++i) levels.push_back(static_cast<std::uint8_t>(60 + 20 * i));
    auto pipeline = pipeline_of(frames_of(levels), c.steady, c.workers);
    ASSERT_TRUE(pipeline);
    ASSERT_TRUE(pipeline->start());
    // A worked frame carries a motion picture of a quarter size only when steadied.
    ASSERT_TRUE(eventually(pipeline->shared(), [&] { return pipeline->shared().results.contains(0); }));
    {
      std::lock_guard lock(pipeline->shared().mutex);
      const Worked& first = pipeline->shared().results.at(0);
      EXPECT_EQ(first.motion.has_value(), c.steady);
      if (first.motion) {
        EXPECT_EQ(first.motion->luma.size(), 8u * 6u);
      }
      ASSERT_TRUE(first.matte);
      EXPECT_EQ(*first.matte, std::vector<std::uint8_t>(kWidth * kHeight, 60));
    }

    auto out = writer();
    ASSERT_TRUE(out);
    MatteWriting writing(*pipeline);
    EXPECT_EQ(outcome(writing.write(0, *out)), "more");
    EXPECT_EQ(writing.written(), 0u);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    while (true) {
      auto more = writing.write(1, *out);
      ASSERT_TRUE(more) << more.error().text();
      if (!*more) break;
      std::lock_guard lock(pipeline->shared().mutex);
      seen.emplace_back(pipeline->shared().next, writing.written());
    }
    EXPECT_EQ(seen, c.taken_written);
    EXPECT_EQ(writing.written(), c.frames);
    ASSERT_TRUE(out->finish(frame_time(c.frames)));
    pipeline->stop();

    const auto frames = read_back();
    ASSERT_EQ(frames.size(), c.frames);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].first, frame_time(i)) << i;
      if (!c.steady) {
        EXPECT_NEAR(frames[i].second, levels[i], 6) << i;
      }
    }
  }
}

// A frame with no answer repeats the matte before it, or is all zero when there is none yet, and is counted.
TEST_F(MatteWritingTest, FramesWithoutAMatteAreHeld) {
  auto pipeline = pipeline_of(frames_of({40, 200, 40, 40, 120}), false, 2,
                              {.silent = [](std::uint8_t level) { return level == 40; }, .before = {}});
  ASSERT_TRUE(pipeline && pipeline->start());
  auto out = writer();
  ASSERT_TRUE(out);
  MatteWriting writing(*pipeline);
  EXPECT_EQ(outcome(writing.write(15, *out)), "end");
  EXPECT_EQ(writing.held(), 3u);
  ASSERT_TRUE(out->finish(frame_time(5)));
  pipeline->stop();
  const std::vector<int> expected = {0, 200, 200, 200, 120};
  const auto frames = read_back();
  ASSERT_EQ(frames.size(), expected.size());
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_NEAR(frames[i].second, expected[i], 6) << i;
}

// The first frame is held up in its worker while the other workers finish the frames after it: the queue
// and the results fill to their bounds and stay there, the held frame goes in past the results' bound, and the
// movie still comes out in frame order.
TEST_F(MatteWritingTest, OutOfOrderWorkersAreBoundedAndPutBackInOrder) {
  constexpr std::size_t workers = 2;
  std::vector<std::uint8_t> levels;
  for (std::size_t i = 0; i < 24; ++i) levels.push_back(static_cast<std::uint8_t>(20 + 9 * i));
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  SegmenterScript script;
  script.before = [gate, first = levels[0]](std::uint8_t level) {
    if (level != first) return;
    std::unique_lock lock(gate->mutex);
    gate->opened.wait(lock, [&] { return gate->open; });
  };
  auto pipeline = pipeline_of(frames_of(levels), false, workers, script);
  ASSERT_TRUE(pipeline && pipeline->start());
  Shared& shared = pipeline->shared();

  ASSERT_TRUE(
      eventually(shared, [&] { return shared.results.size() == 4 * workers && shared.queue.size() == 2 * workers; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard lock(shared.mutex);
    EXPECT_EQ(shared.results.size(), 4 * workers);
    EXPECT_EQ(shared.queue.size(), 2 * workers);
    EXPECT_FALSE(shared.results.contains(0));
    EXPECT_EQ(shared.results.begin()->first, 1u);
  }
  {
    std::lock_guard lock(gate->mutex);
    gate->open = true;
  }
  gate->opened.notify_all();
  ASSERT_TRUE(eventually(shared, [&] { return shared.results.contains(0); }));
  {
    std::lock_guard lock(shared.mutex);
    EXPECT_EQ(shared.results.size(), 4 * workers + 1);
  }

  auto out = writer();
  ASSERT_TRUE(out);
  MatteWriting writing(*pipeline);
  EXPECT_EQ(outcome(writing.write(100, *out)), "end");
  ASSERT_TRUE(out->finish(frame_time(levels.size())));
  pipeline->stop();
  const auto frames = read_back();
  ASSERT_EQ(frames.size(), levels.size());
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_NEAR(frames[i].second, levels[i], 6) << i;
}

TEST_F(MatteWritingTest, DecodeErrorsAndStopsEndTheWriting) {
  // The decode error is returned even though the frames before it are matted and the next one is ready.
  auto failing = pipeline_of(frames_of({50, 60, 70, 80, 90}, 3), false, 2);
  ASSERT_TRUE(failing && failing->start());
  Shared& shared = failing->shared();
  ASSERT_TRUE(eventually(shared, [&] { return shared.error && shared.results.size() == 3; }));
  auto out = writer();
  ASSERT_TRUE(out);
  MatteWriting writing(*failing);
  auto written = writing.write(15, *out);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), MediaError::failed("The decoder gave up at frame 3"));
  EXPECT_EQ(writing.written(), 0u);
  failing->stop();

  // A stopped pipeline is a cancellation, and stopping again changes nothing.
  auto stopped = pipeline_of(frames_of(std::vector<std::uint8_t>(40, 90)), true, 3);
  ASSERT_TRUE(stopped && stopped->start());
  stopped->stop();
  stopped->stop();
  {
    std::lock_guard lock(stopped->shared().mutex);
    EXPECT_TRUE(stopped->shared().queue.empty());
    EXPECT_TRUE(stopped->shared().results.empty());
  }
  MatteWriting after_stop(*stopped);
  auto cancelled = after_stop.write(15, *out);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), cancellation_error());
}

}  // namespace
}  // namespace corvelin::matte_job
