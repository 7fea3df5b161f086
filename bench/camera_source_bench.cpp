// The camera source's cost against ffmpeg's: made-up 1280 x 720 pictures at 30 a second through CameraSource with
// libx264 for CORVELIN_CAMERA_BENCH_SECONDS (60 by default) of real time, then the same pictures piped raw into
// `ffmpeg -f rawvideo -pix_fmt nv12 ... -c:v libx264 -preset ultrafast -tune zerolatency -f null -`. Reported:
// the CPU time per picture of each (this process's threads, all of them; the ffmpeg child's), their ratio (the
// goal is at most 1.2) and the pictures shed on the way (the goal is none).

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "process_cpu.h"

#include "core/files/file_descriptor.h"
#include "core/json/number_text.h"
#include "media/io/encode/avcodec_session.h"
#include "media/io/ffmpeg/child_process.h"
#include "media/io/ffmpeg/locate.h"
#include "record/camera/camera_source.h"
#include "record/camera/made_up_camera.h"
#include "record/take/movie_queue.h"
#include "record/take/take_clock.h"

namespace {

using namespace corvelin;
using namespace corvelin::record;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;

double bench_seconds() {
  const char* text = std::getenv("CORVELIN_CAMERA_BENCH_SECONDS");
  // Anything that is not a positive number, including an unset variable, text that does not parse,
  // zero and a negative value, falls back to 60 seconds.
  const auto seconds = text ? decimal_to_double(text) : std::nullopt;
  return seconds && *seconds > 0 ? *seconds : 60.0;
}

// libx264 always, even where a VAAPI device would be chosen.
SessionMaker software_sessions() {
  // The return type names the base interface, so the session is moved into a base pointer; a
  // failure to create one is passed on with its own error.
  return [](const av::EncoderSettings& settings,
            av::OutputCallback output) -> Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus> {
    auto session = av::AvcodecSession::create(settings, std::move(output));
    if (!session) return unexpected(session.error());
    return std::unique_ptr<av::EncoderSession>(std::move(*session));
  };
}

// One side's result: `cpu` is in seconds, and `pictures` leaves out those shed, so it is the
// divisor for the cost per picture.
struct Run {
  std::uint64_t pictures = 0;
  std::uint64_t shed = 0;
  double cpu = 0;
};

std::optional<Run> through_camera_source(double seconds, std::string& failure) {
  auto queue = std::make_shared<MovieQueue>(std::make_shared<HostClock>(), std::uint64_t{1} << 20, 1);
  auto source =
      camera::CameraSource::with_feed(std::make_shared<camera::MadeUpCameraFeed>(kWidth, kHeight, 30, 1), kWidth,
                                      kHeight, {30, 1}, "Made-up camera", {}, {software_sessions(), nullptr});
  // Read after the source is built, so constructing it is not billed, while starting and stopping
  // it are.
  const double before = bench::cpu_seconds(RUSAGE_SELF);
  if (auto started = source->start(queue); !started) {
    failure = started.error();
    return std::nullopt;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  source->stop();
  Run run;
  run.cpu = bench::cpu_seconds(RUSAGE_SELF) - before;
  const auto counts = queue->counts();
  // A 60-second run at 30 a second offers about 1,800 pictures; if 5 were shed, 1,795 go to ffmpeg
  // afterwards.
  run.pictures = counts.pictures_offered - counts.pictures_shed;
  run.shed = counts.pictures_shed;
  return run;
}

std::optional<Run> through_ffmpeg(std::uint64_t pictures, std::string& failure) {
  const auto& ffmpeg = av::ffmpeg::ffmpeg();
  if (!ffmpeg) {
    failure = "no ffmpeg";
    return std::nullopt;
  }
  // Raw video carries no header, so size, pixel format and rate have to be given before `-i`.
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  auto child = av::ChildProcess::spawn(
      *ffmpeg,
      {"-v", "error", "-nostats", "-f",      "rawvideo", "-pix_fmt",  "nv12",  "-s",          size, "-r",   "30",
       "-i", "-",     "-c:v",     "libx264", "-preset",  "ultrafast", "-tune", "zerolatency", "-f", "null", "-"});
  if (!child) {
    failure = child.error();
    return std::nullopt;
  }
  child->output().close();
  // RUSAGE_CHILDREN covers only children that have ended and been waited for. This reading takes
  // earlier children out of the sum, and the closing one has to come after wait().
  const double before = bench::cpu_seconds(RUSAGE_CHILDREN);
  // NV12 takes one and a half bytes a pixel: 921,600 of luma followed by 460,800 of interleaved
  // chroma, 1,382,400 in all. The chroma plane keeps the full width as its stride because each
  // half-width sample is a pair.
  std::vector<std::uint8_t> picture(std::size_t{kWidth} * kHeight * 3 / 2);
  const camera::Nv12Target target{picture.data(), kWidth, picture.data() + std::size_t{kWidth} * kHeight,
                                  kWidth,         kWidth, kHeight};
  // Pictures are written as fast as the pipe takes them, and painting them is this process's CPU
  // time, so it stays out of the child's figure.
  for (std::uint64_t n = 0; n < pictures; ++n) {
    camera::paint_made_up_picture(n, target);
    if (!write_all(child->input().get(),
                   std::string_view(reinterpret_cast<const char*>(picture.data()), picture.size()))) {
      failure = "ffmpeg stopped reading";
      return std::nullopt;
    }
  }
  // End of input is what lets ffmpeg finish; with the pipe still open wait() would block.
  child->input().close();
  const auto status = child->wait();
  if (!status || !status->success()) {
    failure = "ffmpeg failed";
    return std::nullopt;
  }
  return Run{pictures, 0, bench::cpu_seconds(RUSAGE_CHILDREN) - before};
}

void camera_source_against_ffmpeg(benchmark::State& state) {
  for (auto _ : state) {
    std::string failure;
    const auto ours = through_camera_source(bench_seconds(), failure);
    if (!ours) return state.SkipWithError(failure.c_str());
    // The source runs first because the number of pictures it got through decides how many ffmpeg
    // is given.
    const auto theirs = through_ffmpeg(ours->pictures, failure);
    if (!theirs) return state.SkipWithError(failure.c_str());
    const double per_picture = ours->cpu / static_cast<double>(ours->pictures);
    const double ffmpeg_per_picture = theirs->cpu / static_cast<double>(theirs->pictures);
    state.counters["pictures"] = static_cast<double>(ours->pictures);
    state.counters["shed"] = static_cast<double>(ours->shed);
    state.counters["cpu_ms_per_picture"] = per_picture * 1e3;
    state.counters["ffmpeg_cpu_ms_per_picture"] = ffmpeg_per_picture * 1e3;
    state.counters["ratio"] = per_picture / ffmpeg_per_picture;
  }
}

// One iteration already lasts the full recording time, and wall time is reported because this
// thread sleeps through the camera half.
BENCHMARK(camera_source_against_ffmpeg)
    ->Name("camera_source/made_up_1280x720_30_libx264")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
