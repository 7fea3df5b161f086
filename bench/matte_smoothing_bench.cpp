// Steadying person mattes. Goal, in the same run: `MatteSmoother::push` of a 1920 by 1080 matte with a 480 by
// 270 motion picture, the emitted matte included, at most 0.5x the time the matte movie's HEVC writer takes to
// encode one such frame with the matte movie's settings (BM_MatteSmootherPush against BM_MatteMovieFrame), so
// that the smoother is never the slow stage; and memory flat over 10,000 frames (BM_MatteSmootherMemory: the
// peak over the last 9,000 frames no higher than over the first 1,000).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "media/analysis/matte/matte_smoother.h"
#include "media/io/encode/encoded_movie_writer.h"
#include "peak_memory.h"

namespace {

namespace fs = std::filesystem;
using corvelin::Matte;
using corvelin::MatteSmoother;
using corvelin::MotionPicture;

constexpr std::uint32_t kWidth = 1920, kHeight = 1080;
constexpr std::uint32_t kMotionWidth = 480, kMotionHeight = 270;
constexpr int kCycle = 16;  // frames of generated input, pushed round and round

// A person-like blob that sways, with a soft, noisy edge that flickers from frame to frame.
Matte matte(std::uint32_t width, std::uint32_t height, int frame) {
  Matte m(std::size_t{width} * height);
  const double cx = width * (0.5 + 0.1 * std::sin(frame * 0.4)), cy = height * 0.6, r = height * 0.35;
  std::uint32_t noise = 2463534242u + static_cast<std::uint32_t>(frame);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
      const double d = std::hypot(x - cx, y - cy) - r;
      const double v = std::clamp(128.0 - d * 16.0 + static_cast<double>(noise % 41) - 20.0, 0.0, 255.0);
      m[std::size_t{y} * width + x] = static_cast<std::uint8_t>(v);
    }
  }
  return m;
}

// The same blob's colour picture: it moves, the rest is still.
MotionPicture picture(std::uint32_t width, std::uint32_t height, int frame) {
  const std::size_t n = std::size_t{width} * height;
  MotionPicture p{std::vector<std::uint8_t>(n, 60), std::vector<std::uint8_t>(n, 128),
                  std::vector<std::uint8_t>(n, 128), width, height};
  const double cx = width * (0.5 + 0.1 * std::sin(frame * 0.4)), cy = height * 0.6, r = height * 0.35;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (std::hypot(x - cx, y - cy) >= r) continue;
      p.luma[std::size_t{y} * width + x] = 170;
      p.cr[std::size_t{y} * width + x] = 150;
    }
  }
  return p;
}

struct Stream {
  std::vector<Matte> mattes;
  std::vector<MotionPicture> pictures;
};

const Stream& stream(std::uint32_t width, std::uint32_t height, std::uint32_t motion_width,
                     std::uint32_t motion_height) {
  static Stream made;
  made = {};
  for (int i = 0; i < kCycle; ++i) {
    made.mattes.push_back(matte(width, height, i));
    made.pictures.push_back(picture(motion_width, motion_height, i));
  }
  return made;
}

void BM_MatteSmootherPush(benchmark::State& state) {
  const Stream& input = stream(kWidth, kHeight, kMotionWidth, kMotionHeight);
  MatteSmoother smoother(kWidth, kHeight);
  int frame = 0;
  for (auto _ : state) {
    const int i = frame++ % kCycle;
    std::vector<Matte> out = smoother.push(input.mattes[i], input.pictures[i]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatteSmootherPush)->Unit(benchmark::kMillisecond)->UseRealTime();

// The matte movie's writer with its settings (HEVC, quality 0.6, key frames every 10, speed first, Rec. 709).
void BM_MatteMovieFrame(benchmark::State& state) {
  const Stream& input = stream(kWidth, kHeight, 1, 1);
  corvelin::av::EncodedMovieSettings settings;
  settings.expected_frame_rate = 30;
  settings.colour = corvelin::av::ColourTagNames::bt709();
  settings.width = kWidth;
  settings.height = kHeight;
  settings.max_key_frame_interval = 10;
  settings.quality = 0.6;
  settings.prioritize_speed = true;
  const fs::path path = fs::temp_directory_path() / "corvelin_matte_smoothing_bench.mov";
  auto writer = corvelin::av::EncodedMovieWriter::create(path, settings);
  if (!writer) return state.SkipWithError(writer.error().text().c_str());
  int frame = 0;
  for (auto _ : state) {
    const int i = frame % kCycle;
    corvelin::DecodedFrame picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.layout = corvelin::PixelLayout::full_range_420;
    picture.planes.push_back(corvelin::Plane{input.mattes[i], kWidth});
    picture.planes.push_back(
        corvelin::Plane{std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight / 2, 128), kWidth});
    if (auto appended = (*writer)->append(std::move(picture), corvelin::Time::from_seconds(frame / 30.0)); !appended) {
      return state.SkipWithError(appended.error().text().c_str());
    }
    ++frame;
  }
  // Every frame handed over is encoded before the clock stops.
  if (auto finished = (*writer)->finish(corvelin::Time::from_seconds(frame / 30.0)); !finished) {
    state.SkipWithError(finished.error().text().c_str());
  }
  state.SetItemsProcessed(state.iterations());
  std::error_code ignored;
  fs::remove(path, ignored);
}
BENCHMARK(BM_MatteMovieFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 frames at a tenth of the size in each direction, so that the run stays short; what is held does not
// depend on the size's scale.
void BM_MatteSmootherMemory(benchmark::State& state) {
  const Stream& input = stream(kWidth / 10, kHeight / 10, kMotionWidth / 10, kMotionHeight / 10);
  for (auto _ : state) {
    MatteSmoother smoother(kWidth / 10, kHeight / 10);
    int frame = 0;
    const auto run = [&](int frames) {
      for (int n = 0; n < frames; ++n, ++frame) {
        std::vector<Matte> out = smoother.push(input.mattes[frame % kCycle], input.pictures[frame % kCycle]);
        benchmark::DoNotOptimize(out.data());
      }
    };
    state.counters["peak_first_1000_bytes"] = static_cast<double>(bench::peak_bytes_during([&] { run(1000); }));
    state.counters["peak_next_9000_bytes"] = static_cast<double>(bench::peak_bytes_during([&] { run(9000); }));
  }
}
BENCHMARK(BM_MatteSmootherMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
