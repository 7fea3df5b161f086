// Single frames recovered at random times from a ten-minute 1080p H.264 recording with a two-second key frame
// interval. Goal, in the same run and on the same threads: within 1.2x of ffmpeg seeking to the time and decoding one
// frame (`ffmpeg -ss t -i f -frames:v 1 -f null -`); forward steps of 1/30 s open no new reader.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "media/io/decode/av_reader.h"
#include "media/io/decode/frame_recovery.h"

namespace {

using corvelin::Time;
namespace av = corvelin::av;

// The ffmpeg command, the track's duration and the range of random times all use this length, so
// they change together.
constexpr int kSeconds = 600;

struct Recording {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("corvelin-recovery-bench-" + std::to_string(std::random_device{}()));
  std::filesystem::path file = dir / "ten_minutes.mp4";
  // Stays false when ffmpeg fails; each benchmark checks it before its loop and skips.
  bool made = false;

  Recording() {
    std::filesystem::create_directories(dir);
    // At 30 fps, -g 60 puts a key frame at least every 2 s, so reaching a random time takes at
    // most about 60 decoded frames.
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=" + std::to_string(kSeconds) +
        " -c:v libx264 -preset ultrafast -g 60 -pix_fmt yuv420p -threads 2 '" + file.string() + "'";
    made = std::system(command.c_str()) == 0;
  }
  ~Recording() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

// Encoded on the first call, which each benchmark makes ahead of its timed loop, then shared until
// the process ends and the destructor removes the folder.
const Recording& recording() {
  static const Recording r;
  return r;
}

class FileTrack : public av::frame_recovery::RecoverySource {
 public:
  explicit FileTrack(std::filesystem::path path) : path_(std::move(path)) {}
  std::unique_ptr<av::frame_recovery::TrackReader> open(Time from, Time to) const override {
    // Counted before the open is tried, so a failed one counts too.
    ++opens;
    // The reader takes a start and a length: a request from 100 s to 102 s passes 100 s and 2 s.
    return av::platform::AvReader::open({path_, 0}, corvelin::PixelLayout::video_range_420, from, to - from,
                                        std::nullopt);
  }
  std::string key() const override { return path_.string(); }
  Time start() const override { return Time{}; }
  Time duration() const override { return Time{kSeconds * Time::per_second}; }
  mutable int opens = 0;

 private:
  std::filesystem::path path_;
};

std::vector<double> random_times() {
  // The fixed seed gives both random-time benchmarks the same 16 times, which their 32 iterations
  // go through twice. The upper bound keeps them a second clear of the end.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> within(0, kSeconds - 1);
  std::vector<double> times(16);
  for (double& t : times) t = within(random);
  return times;
}

void BM_RecoverAtRandomTimes(benchmark::State& state) {
  if (!recording().made) return state.SkipWithError("ffmpeg could not make the recording");
  const std::vector<double> times = random_times();
  FileTrack track(recording().file);
  av::frame_recovery::FrameRecovery recovery;
  std::size_t i = 0;
  for (auto _ : state) {
    auto found = recovery.frame_within(track, Time::from_seconds(times[i++ % times.size()]), Time{});
    if (!found) return state.SkipWithError("no frame");
    benchmark::DoNotOptimize(found->buffer->decoded());
  }
}

void BM_FfmpegSeekOneFrame(benchmark::State& state) {
  if (!recording().made) return state.SkipWithError("ffmpeg could not make the recording");
  const std::vector<double> times = random_times();
  std::size_t i = 0;
  for (auto _ : state) {
    // With -ss before -i, ffmpeg seeks in the input instead of decoding up to the time. The
    // child's CPU time is not counted in this process's, so wall time is the figure to compare.
    const std::string command = "ffmpeg -nostdin -loglevel error -ss " + std::to_string(times[i++ % times.size()]) +
                                " -i '" + recording().file.string() + "' -frames:v 1 -f null -";
    if (std::system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
  }
}

void BM_RecoverForwardSteps(benchmark::State& state) {
  if (!recording().made) return state.SkipWithError("ffmpeg could not make the recording");
  FileTrack track(recording().file);
  av::frame_recovery::FrameRecovery recovery;
  // The 59 iterations ask for 100 s up to 100 + 58/30, about 101.93 s, so they end before the key
  // frame due at 102 s.
  Time t = Time::from_seconds(100);
  for (auto _ : state) {
    auto found = recovery.frame_within(track, t, Time{});
    if (!found) return state.SkipWithError("no frame");
    benchmark::DoNotOptimize(found->buffer->decoded());
    t += Time{Time::per_second / 30};
  }
  // A total, not a rate: 1 means the first request's reader served all the steps.
  state.counters["readers_opened"] = track.opens;
}

BENCHMARK(BM_RecoverAtRandomTimes)->Unit(benchmark::kMillisecond)->Iterations(32);
BENCHMARK(BM_FfmpegSeekOneFrame)->Unit(benchmark::kMillisecond)->Iterations(32);
BENCHMARK(BM_RecoverForwardSteps)->Unit(benchmark::kMillisecond)->Iterations(59);

}  // namespace

BENCHMARK_MAIN();
