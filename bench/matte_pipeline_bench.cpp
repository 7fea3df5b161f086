// The segmentation side of the matte job over a generated 1080p source, with a stand-in segmenter that answers
// the frame's brightness after a fixed cost. Goals, in the same run:
// - with a cost of 4 ms a frame, 4 workers reach at least 3x the frame rate of 1 worker on 4 cores (1.7x on 2);
// - with no cost, the job takes at most 1.25x the time of DecodeThenEncode (decoding the source, then encoding
//   as many matte frames, one after the other on one thread).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

extern "C" {
#include <libavutil/frame.h>
}

#include "benchmark_main.h"
#include "media/analysis/matte/matte_blender.h"
#include "media/analysis/matte/matte_job.h"
#include "media/analysis/matte/matte_writer.h"
#include "media/io/decode/video_frame_reader.h"
#include "media/io/encode/encoded_movie_writer.h"
#include "media/io/frames/pixel_buffer.h"
#include "media/io/frames/pixel_pool.h"
#include "media/jobs/job_context.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr int kFrames = 60;

fs::path scratch() { return fs::temp_directory_path() / fmt::format("corvelin-matte-pipeline-bench-{}", ::getpid()); }
fs::path source() { return scratch() / "source.mov"; }

// Frames whose brightness sweeps up and down, so consecutive frames differ as a camera's do.
bool write_source() {
  fs::create_directories(scratch());
  if (fs::exists(source())) return true;
  av::EncodedMovieSettings settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.codec = av::VideoCodec::h264;
  settings.expected_frame_rate = 30;
  settings.prioritize_speed = true;
  const auto pool = encode::make_pool(kWidth, kHeight, PixelLayout::video_range_420);
  auto writer = av::EncodedMovieWriter::create(source(), settings);
  if (!pool || !writer) return false;
  std::vector<std::uint8_t> luma(std::size_t{kWidth} * kHeight);
  for (int i = 0; i < kFrames; ++i) {
    for (std::uint32_t y = 0; y < kHeight; ++y)
      std::memset(luma.data() + std::size_t{y} * kWidth, (y + 4 * static_cast<std::uint32_t>(i)) % 200 + 20, kWidth);
    av::libav::Frame frame = pool->frame();
    if (!frame || !MatteBlender::copy(luma, kWidth, kHeight, *frame)) return false;
    const double seconds = i / 30.0;
    auto picture = av::platform::PixelBuffer(std::move(frame), seconds).decoded();
    if (!picture || !(*writer)->append(std::move(*picture), Time::from_seconds(seconds))) return false;
  }
  return static_cast<bool>((*writer)->finish(Time::from_seconds(kFrames / 30.0)));
}

// The frame's top-left level as the person, after `cost` of busy work.
class CostlySegmenter final : public PersonSegmenter {
 public:
  explicit CostlySegmenter(std::chrono::microseconds cost) : cost_(cost) {}
  std::optional<PersonMask> person(const av::platform::PixelBuffer& frame, MatteQuality) override {
    const auto until = std::chrono::steady_clock::now() + cost_;
    while (std::chrono::steady_clock::now() < until) {
    }
    const AVFrame& picture = frame.frame();
    return PersonMask(ByteMask{std::vector<std::uint8_t>(64 * 36, picture.data[0][0]), 64, 36});
  }
  std::optional<PersonMask> person_instances(const av::platform::PixelBuffer&) override { return std::nullopt; }
  std::optional<PersonMask> foreground_subject(const av::platform::PixelBuffer&) override { return std::nullopt; }
  void fresh_state() override {}

 private:
  std::chrono::microseconds cost_;
};

class QuietContext final : public JobContext {
 public:
  Result<void, MediaError> check_cancellation() override { return {}; }
  void progress(double) override {}
  void progress_message(double, std::string) override {}
  void note(std::string) override {}
  Result<void, MediaError> checkpoint() override { return {}; }
  void acquire_encoder() override {}
};

// Arguments: workers, milliseconds of segmentation a frame, whether the mattes are steadied (which the job's
// thread does, so it caps the rate whatever the workers).
void BM_MatteJob(benchmark::State& state) {
  if (!write_source()) {
    state.SkipWithError("the source couldn't be written");
    return;
  }
  const auto workers = static_cast<std::size_t>(state.range(0));
  const std::chrono::microseconds cost(state.range(1) * 1000);
  AnalysisSettings settings;
  settings.matte_model = false;
  settings.matte_steady = state.range(2) != 0;
  MatteJobOptions options;
  options.workers = workers;
  options.segmenters = [cost] { return std::make_unique<CostlySegmenter>(cost); };
  const fs::path folder = scratch() / fmt::format("job-{}-{}-{}", workers, state.range(1), state.range(2));
  fs::create_directories(folder);
  for (auto _ : state) {
    QuietContext context;
    auto made = matte_job::run(source(), settings, folder, context, std::nullopt, options);
    if (!made) {
      state.SkipWithError(made.error().text().c_str());
      return;
    }
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MatteJob)
    ->ArgNames({"workers", "cost_ms", "steady"})
    ->Args({1, 4, 0})
    ->Args({2, 4, 0})
    ->Args({4, 4, 0})
    ->Args({4, 0, 0})
    ->Args({1, 4, 1})
    ->Args({4, 4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor the job overlaps: every source frame decoded, then as many matte frames encoded.
void BM_DecodeThenEncode(benchmark::State& state) {
  if (!write_source()) {
    state.SkipWithError("the source couldn't be written");
    return;
  }
  const fs::path folder = scratch() / "floor";
  fs::create_directories(folder);
  const auto pool = encode::make_pool(kWidth, kHeight, PixelLayout::video_range_420);
  const std::vector<std::uint8_t> matte(std::size_t{kWidth} * kHeight, 128);
  for (auto _ : state) {
    auto reader = video_io::VideoFrameReader::open(source(), std::nullopt, false);
    if (!reader) {
      state.SkipWithError("the source couldn't be read");
      return;
    }
    std::vector<Time> times;
    while (true) {
      auto frame = (*reader)->next();
      if (!frame || !*frame) break;
      times.push_back((*frame)->time);
    }
    auto writer = matte_writer::make_writer(**reader, kWidth, kHeight, folder);
    if (!writer) {
      state.SkipWithError("the writer couldn't start");
      return;
    }
    for (const Time time : times) {
      av::libav::Frame frame = pool->frame();
      MatteBlender::copy(matte, kWidth, kHeight, *frame);
      auto picture = av::platform::PixelBuffer(std::move(frame), time.seconds()).decoded();
      if (picture) (void)(*writer)->append(std::move(*picture), time);
    }
    (void)(*writer)->finish((*reader)->shape().end);
  }
}
BENCHMARK(BM_DecodeThenEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return scratch(); });
}
