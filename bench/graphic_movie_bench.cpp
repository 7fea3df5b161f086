// The graphic movie writer against the ffmpeg command: 150 frames of a moving 1920 x 1080 test pattern with alpha,
// precomputed, written by `write_frame_movie` (a trivial frame source) and by ffmpeg encoding the same RGBA frames
// from a raw file with prores_ks profile 4 (yuva444p10le). Goal: the writer's frames a second ("fps") at 0.8x
// ffmpeg's or better. Also `is_ready` of a known ready entry folder, whose goal is under 1 µs.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "media/graphics_cache/graphic_movie.h"
#include "media/graphics_cache/graphic_store.h"

#include "benchmark_main.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::int64_t kFrames = 150;

// Built on the first call and kept for the process, so each benchmark and `main` get the same
// path. The process id in the name keeps two runs at the same time out of each other's files.
const fs::path& folder() {
  static const fs::path made = [] {
    const fs::path path = fs::temp_directory_path() / fmt::format("corvelin-graphic-movie-bench-{}", ::getpid());
    fs::create_directories(path);
    return path;
  }();
  return made;
}

// A diagonal gradient with alpha that slides with the frame number.
text::Bitmap pattern(std::int64_t i) {
  text::Bitmap b;
  b.width = kWidth;
  b.height = kHeight;
  b.data.resize(std::size_t{kWidth} * kHeight * 4);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      std::uint8_t* p = b.data.data() + (std::size_t{y} * kWidth + x) * 4;
      // The mask wraps the sum at 256 and each frame adds 8, so the pattern repeats after 32
      // frames. At x = 100, y = 50, i = 20: 150 + 160 = 310, which wraps to 54.
      const auto a = static_cast<std::uint8_t>((x + y + static_cast<std::uint32_t>(i) * 8) & 0xFF);
      // Colours are scaled by alpha, so none exceeds it (premultiplied). With a = 54 and x = 100,
      // red is 54 * 100 / 255 = 21.
      p[0] = static_cast<std::uint8_t>(a * (x & 0xFF) / 255);
      p[1] = static_cast<std::uint8_t>(a * (y & 0xFF) / 255);
      p[2] = static_cast<std::uint8_t>(a / 2);
      p[3] = a;
    }
  }
  return b;
}

// Holds all 150 frames in memory, 8,294,400 bytes each or about 1.24 GB together. Both movie
// benchmarks call it before their timed loop, so drawing the pattern isn't measured.
const std::vector<text::Bitmap>& frames() {
  static const std::vector<text::Bitmap> made = [] {
    std::vector<text::Bitmap> all;
    for (std::int64_t i = 0; i < kFrames; ++i) all.push_back(pattern(i));
    return all;
  }();
  return made;
}

void BM_WriteFrameMovie(benchmark::State& state) {
  const std::vector<text::Bitmap>& all = frames();
  graphics_cache::MovieSpec spec;
  spec.width = kWidth;
  spec.height = kHeight;
  // Divides exactly, to 23,520,000; the ffmpeg command's `-r 30` has to stay in step with it.
  spec.frame_duration = 705'600'000 / 30;
  spec.frames = kFrames;
  spec.codec = av::VideoCodec::pro_res4444;
  double written = 0;
  for (auto _ : state) {
    // The callback only reads the shared vector and returns a copy of the bitmap, so that copy is
    // part of the measured time.
    const auto made = graphics_cache::write_frame_movie(
        spec, 4, nullptr, nullptr, folder() / "frames.mov",
        [&](std::int64_t i) -> graphics::DrawnFrame { return std::optional(all[static_cast<std::size_t>(i)]); });
    if (!made) return state.SkipWithError(made.error().c_str());
    written += static_cast<double>(kFrames);
  }
  state.counters["fps"] = benchmark::Counter(written, benchmark::Counter::kIsRate);
}

void BM_FfmpegProRes4444(benchmark::State& state) {
  const fs::path raw = folder() / "frames.rgba";
  {
    // The inner scope closes the stream, so the last bytes are flushed before ffmpeg opens the
    // file.
    std::ofstream out(raw, std::ios::binary);
    for (const text::Bitmap& b : frames()) out.write(reinterpret_cast<const char*>(b.data.data()), b.data.size());
  }
  // Raw video has no header, so the pixel format, size and rate must be given here and match what
  // `pattern` wrote.
  const std::string command = fmt::format(
      "ffmpeg -v error -y -f rawvideo -pix_fmt rgba -s {}x{} -r 30 -i '{}' -c:v prores_ks -profile:v 4 "
      "-pix_fmt yuva444p10le '{}'",
      kWidth, kHeight, raw.string(), (folder() / "ffmpeg.mov").string());
  double written = 0;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("the ffmpeg command failed");
    written += static_cast<double>(kFrames);
  }
  state.counters["fps"] = benchmark::Counter(written, benchmark::Counter::kIsRate);
}

void BM_IsReadyKnown(benchmark::State& state) {
  const fs::path entry = folder() / "entry";
  fs::create_directories(entry);
  std::ofstream(entry / "entry.json") << "{}";
  std::ofstream(entry / "frames.mov") << "m";
  graphics_cache::GraphicStore::set_ready(entry, true);
  for (auto _ : state) benchmark::DoNotOptimize(graphics_cache::GraphicStore::is_ready(entry));
}

// One pass already covers 150 frames. Real time is needed because ffmpeg works in another process,
// whose CPU time wouldn't be counted here.
BENCHMARK(BM_WriteFrameMovie)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FfmpegProRes4444)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_IsReadyKnown);

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return folder(); });
}
