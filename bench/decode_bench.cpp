// Whole files decoded through the shared decoder's stream (look-ahead 6) and through the in-order frame reader,
// against ffmpeg decoding the same file to NV12 with as many threads (`ffmpeg -threads 0 -i f -pix_fmt nv12 -f null
// -`), on a generated 1080p H.264 movie and a 2160p HEVC one. Goal: both readers within 1.1x of ffmpeg in the same
// run. A load that finds its file cached costs one stat.
//
// Every streamed frame owns its bytes, so each is a fresh allocation of a few megabytes; on a loaded virtual machine
// the allocator's returning and re-touching those pages dominates. With
// GLIBC_TUNABLES=glibc.malloc.trim_threshold=4294967296:glibc.malloc.mmap_threshold=4294967296 the allocator keeps
// its pages and the figures are the decoder's own.

#include <sys/stat.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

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

void BM_StreamDrained(benchmark::State& state) {
  if (!movies().made) return state.SkipWithError("ffmpeg could not make the movies");
  av::platform::AvDecoder decoder;
  auto loaded = decoder.load(movies().file(state.range(0)));
  if (!loaded || !loaded->video) return state.SkipWithError("the movie didn't load");
  const av::SourceTrack& track = *loaded->video;
  std::int64_t frames = 0;
  for (auto _ : state) {
    auto stream = decoder.stream(track, track.start, track.duration, {6, std::nullopt});
    if (!stream) return state.SkipWithError("the stream didn't start");
    for (;;) {
      auto frame = stream->next_frame();
      if (!frame) return state.SkipWithError("a frame failed");
      if (!*frame) break;
      benchmark::DoNotOptimize((*frame)->planes.data());
      ++frames;
    }
  }
  state.SetLabel(label(state.range(0)));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_FrameReaderDrained(benchmark::State& state) {
  if (!movies().made) return state.SkipWithError("ffmpeg could not make the movies");
  std::int64_t frames = 0;
  for (auto _ : state) {
    auto reader = corvelin::video_io::VideoFrameReader::open(movies().file(state.range(0)), std::nullopt, false);
    if (!reader) return state.SkipWithError("the reader didn't open");
    for (;;) {
      auto frame = (*reader)->next();
      if (!frame) return state.SkipWithError("a frame failed");
      if (!*frame) break;
      benchmark::DoNotOptimize((*frame)->buffer.get());
      ++frames;
    }
  }
  state.SetLabel(label(state.range(0)));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_Ffmpeg(benchmark::State& state) {
  if (!movies().made) return state.SkipWithError("ffmpeg could not make the movies");
  const std::string command = "ffmpeg -nostdin -loglevel error -threads 0 -i '" +
                              movies().file(state.range(0)).string() + "' -pix_fmt nv12 -f null -";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
  }
  state.SetLabel(label(state.range(0)));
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
BENCHMARK(BM_Ffmpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_LoadCacheHit);
BENCHMARK(BM_OneStat);

}  // namespace

BENCHMARK_MAIN();
