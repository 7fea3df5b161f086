// Whole files decoded through the shared decoder's stream (look-ahead 6) and through the in-order frame reader,
// against ffmpeg decoding the same file to NV12 on one thread (`ffmpeg -threads 1 -i f -pix_fmt nv12 -f null -`), on
// a generated 1080p H.264 movie and a 2160p HEVC one. Reported for each reader: the CPU time per frame (this
// process's threads, all of them; the ffmpeg child's), medians over the iterations, and the median of the
// iterations' ratios of the two (the goal is at most 1.1): every iteration runs ffmpeg once, untimed, and then the
// reader. The wall time is the reader's alone. A load that finds its file cached costs one stat.
//
// ffmpeg's time is divided by the readers' frame count (the same frames).

#include <sys/stat.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "process_cpu.h"

#include "media/io/decode/av_reader.h"
#include "media/io/decode/video_frame_reader.h"
#include "media/render/decode/av_decoder.h"
#include "media/render/decode/frame_stream.h"

namespace {

using corvelin::Time;
namespace av = corvelin::av;

struct Movies {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("corvelin-decode-bench-" + std::to_string(std::random_device{}()));
  std::filesystem::path h264 = dir / "hd.mp4";
  std::filesystem::path hevc = dir / "uhd.mp4";
  bool made = false;

  Movies() {
    std::filesystem::create_directories(dir);
    const std::string h264_command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=10 -c:v libx264 -preset veryfast "
        "-g 60 -bf 2 -pix_fmt yuv420p -threads 2 '" +
        h264.string() + "'";
    const std::string hevc_command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=3840x2160:r=30:d=3 -c:v libx265 -preset ultrafast "
        "-x265-params log-level=error:pools=2 -tag:v hvc1 -pix_fmt yuv420p '" +
        hevc.string() + "'";
    made = std::system(h264_command.c_str()) == 0 && std::system(hevc_command.c_str()) == 0;
  }
  ~Movies() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  const std::filesystem::path& file(std::int64_t which) const { return which == 0 ? h264 : hevc; }
};

const Movies& movies() {
  static const Movies m;
  return m;
}

const char* label(std::int64_t which) { return which == 0 ? "1080p H.264" : "2160p HEVC"; }

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The frames of a whole file as the frame reader gives them, counted once per source.
std::optional<std::int64_t> frame_count(std::int64_t which) {
  static std::array<std::optional<std::int64_t>, 2> counts;
  std::optional<std::int64_t>& count = counts[static_cast<std::size_t>(which)];
  if (count) return count;
  auto reader = corvelin::video_io::VideoFrameReader::open(movies().file(which), std::nullopt, false);
  if (!reader) return std::nullopt;
  std::int64_t frames = 0;
  for (;;) {
    auto frame = (*reader)->next();
    if (!frame) return std::nullopt;
    if (!*frame) break;
    ++frames;
  }
  return count = frames;
}

// The CPU seconds of one ffmpeg run over the whole file; nothing when it fails.
std::optional<double> ffmpeg_cpu_seconds(std::int64_t which) {
  const std::string command =
      "ffmpeg -nostdin -loglevel error -threads 1 -i '" + movies().file(which).string() + "' -pix_fmt nv12 -f null -";
  const double before = bench::cpu_seconds(RUSAGE_CHILDREN);
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return bench::cpu_seconds(RUSAGE_CHILDREN) - before;
}

// What each iteration of a reader measured: its CPU seconds a frame, and ffmpeg's on the same file run just before
// it in the same iteration (untimed), so that a load that comes and goes on a shared machine weighs on both.
struct PerFrame {
  std::vector<double> ours, ffmpeg, ratios;

  // ffmpeg's run for this iteration, under paused timing; false when it failed.
  bool run_ffmpeg(benchmark::State& state) {
    const auto frames = frame_count(state.range(0));
    state.PauseTiming();
    const auto seconds = ffmpeg_cpu_seconds(state.range(0));
    state.ResumeTiming();
    if (!seconds || !frames || *frames == 0) return false;
    ffmpeg.push_back(*seconds / static_cast<double>(*frames));
    return true;
  }
  // The reader's figure, after this iteration's ffmpeg run.
  void add(double seconds_per_frame) {
    ours.push_back(seconds_per_frame);
    if (ffmpeg.back() > 0) ratios.push_back(seconds_per_frame / ffmpeg.back());
  }
};

void report(benchmark::State& state, std::int64_t frames, const PerFrame& measured) {
  state.SetLabel(label(state.range(0)));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["cpu_ms/frame"] = median(measured.ours) * 1e3;
  state.counters["ffmpeg_cpu_ms/frame"] = median(measured.ffmpeg) * 1e3;
  state.counters["x_ffmpeg_cpu"] = median(measured.ratios);
}

void BM_StreamDrained(benchmark::State& state) {
  if (!movies().made) return state.SkipWithError("ffmpeg could not make the movies");
  av::platform::AvDecoder decoder;
  auto loaded = decoder.load(movies().file(state.range(0)));
  if (!loaded || !loaded->video) return state.SkipWithError("the movie didn't load");
  const av::SourceTrack& track = *loaded->video;
  std::int64_t frames = 0;
  PerFrame measured;
  for (auto _ : state) {
    if (!measured.run_ffmpeg(state)) return state.SkipWithError("ffmpeg failed");
    const double before = bench::cpu_seconds(RUSAGE_SELF);
    std::int64_t these = 0;
    {
      auto stream = decoder.stream(track, track.start, track.duration, {6, std::nullopt});
      if (!stream) return state.SkipWithError("the stream didn't start");
      for (;;) {
        auto frame = stream->next_frame();
        if (!frame) return state.SkipWithError("a frame failed");
        if (!*frame) break;
        benchmark::DoNotOptimize((*frame)->planes.data());
        ++these;
      }
    }
    if (these == 0) return state.SkipWithError("no frames");
    measured.add((bench::cpu_seconds(RUSAGE_SELF) - before) / static_cast<double>(these));
    frames += these;
  }
  report(state, frames, measured);
}

void BM_FrameReaderDrained(benchmark::State& state) {
  if (!movies().made) return state.SkipWithError("ffmpeg could not make the movies");
  std::int64_t frames = 0;
  PerFrame measured;
  for (auto _ : state) {
    if (!measured.run_ffmpeg(state)) return state.SkipWithError("ffmpeg failed");
    const double before = bench::cpu_seconds(RUSAGE_SELF);
    std::int64_t these = 0;
    {
      auto reader = corvelin::video_io::VideoFrameReader::open(movies().file(state.range(0)), std::nullopt, false);
      if (!reader) return state.SkipWithError("the reader didn't open");
      for (;;) {
        auto frame = (*reader)->next();
        if (!frame) return state.SkipWithError("a frame failed");
        if (!*frame) break;
        benchmark::DoNotOptimize((*frame)->buffer.get());
        ++these;
      }
    }
    if (these == 0) return state.SkipWithError("no frames");
    measured.add((bench::cpu_seconds(RUSAGE_SELF) - before) / static_cast<double>(these));
    frames += these;
  }
  report(state, frames, measured);
}

// What a stream does with each decoded picture, on the first picture of the file: converted to NV12 straight into
// the frame's own planes (Arg 0 of the second pair), or converted into a pooled picture and then copied into them
// (Arg 1), the way streams did it.
void BM_FrameHandOut(benchmark::State& state) {
  if (!movies().made) return state.SkipWithError("ffmpeg could not make the movies");
  auto reader = av::platform::AvReader::open({movies().file(state.range(0)), 0}, corvelin::PixelLayout::video_range_420,
                                             Time{}, Time{Time::per_second}, std::nullopt);
  if (!reader) return state.SkipWithError("the reader didn't open");
  const auto sample = reader->next_decoded();
  if (!sample) return state.SkipWithError("no picture");
  const bool straight = state.range(1) == 0;
  for (auto _ : state) {
    std::optional<corvelin::DecodedFrame> frame;
    if (straight) {
      frame = reader->decoded_frame(*sample);
    } else if (const auto converted = reader->converted(*sample)) {
      frame = converted->buffer->decoded();
    }
    if (!frame) return state.SkipWithError("the picture didn't convert");
    benchmark::DoNotOptimize(frame->planes.data());
  }
  state.SetLabel(std::string(label(state.range(0))) + (straight ? ", straight" : ", through a pooled picture"));
}

void BM_LoadCacheHit(benchmark::State& state) {
  if (!movies().made) return state.SkipWithError("ffmpeg could not make the movies");
  av::platform::AvDecoder decoder;
  if (!decoder.load(movies().h264)) return state.SkipWithError("the movie didn't load");
  for (auto _ : state) benchmark::DoNotOptimize(decoder.load(movies().h264));
}

void BM_OneStat(benchmark::State& state) {
  if (!movies().made) return state.SkipWithError("ffmpeg could not make the movies");
  struct stat metadata {};
  for (auto _ : state) benchmark::DoNotOptimize(::stat(movies().h264.c_str(), &metadata));
}

BENCHMARK(BM_StreamDrained)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FrameReaderDrained)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FrameHandOut)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCacheHit);
BENCHMARK(BM_OneStat);

}  // namespace

BENCHMARK_MAIN();
