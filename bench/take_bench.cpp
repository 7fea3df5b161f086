// A whole take against ffmpeg doing the same work: a private Xvfb at 1920 x 1080 whose content changes every
// picture (a child process of this benchmark repaints a full-screen window 30 times a second), the made-up camera
// at 1280 x 720 30/1 and the made-up speech microphone, recorded for CORVELIN_TAKE_BENCH_SECONDS (60 by default)
// through the recorder with libx264. Then, side by side, `ffmpeg -f x11grab -framerate 30 -video_size 1920x1080
// -i :N -c:v libx264 -preset ultrafast -tune zerolatency` for as many pictures as the take's screen movie got, and
// ffmpeg encoding as many made-up 720p pictures from raw NV12 the same way. Reported: the take's CPU time (all of
// this process's threads), ffmpeg's (both children), their ratio (the goal is at most 1.3), and the pictures shed
// by the take's queues and dropped in its manifest (the goal is none).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "process_cpu.h"

#include "core/files/file_descriptor.h"
#include "core/json/number_text.h"
#include "format/recording/recording_manifest.h"
#include "media/io/ffmpeg/child_process.h"
#include "media/io/ffmpeg/locate.h"
#include "record/camera/made_up_camera.h"
#include "record/running/recorder.h"
#include "record/screen/testing/xvfb_display.h"
#include "record/screen/x11_content.h"
#include "record/session/opener.h"

namespace {

using namespace corvelin;
using namespace corvelin::record;
namespace fs = std::filesystem;

constexpr std::uint32_t kCameraWidth = 1280;
constexpr std::uint32_t kCameraHeight = 720;

double bench_seconds() {
  const char* text = std::getenv("CORVELIN_TAKE_BENCH_SECONDS");
  const auto seconds = text ? decimal_to_double(text) : std::nullopt;
  return seconds && *seconds > 0 ? *seconds : 60.0;
}

// Repaints a full-screen window 30 times a second in a child process until killed.
pid_t start_painter(const std::string& display) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  auto client = screen::XClient::connect(display);
  if (!client) ::_exit(1);
  const std::uint32_t window = client->map({0, 0, 1920, 1080, 0x000000, "changing"});
  for (std::uint32_t n = 0;; ++n) {
    client->paint(window, (n * 0x010305) & 0xFFFFFF);
    client->sync();
    std::this_thread::sleep_for(std::chrono::microseconds(33'333));
  }
}

struct TakeRun {
  double cpu = 0;
  std::uint64_t screen_pictures = 0;
  std::uint64_t camera_pictures = 0;
  std::uint64_t shed = 0;    // pictures and sound frames the queues refused
  std::int64_t dropped = 0;  // samples the manifest counts as dropped
};

std::optional<TakeRun> through_take(const std::string& display, std::uint32_t display_id, double seconds,
                                    const fs::path& folder, std::string& failure) {
  session::PlatformOpener opener = session::PlatformOpener::defaults();
  opener.x_display = display;
  session::Choice choice;
  choice.screen = session::screen_choice::Display{display_id};
  choice.camera = session::device_choice::Device{"corvelin-made-up-camera"};
  choice.mic = session::device_choice::Device{"corvelin-made-up-mic-speech"};
  RecorderOptions options;
  options.app_version = "bench";
  options.clock = std::make_shared<HostClock>();
  options.settings.reserve_bytes = 1'000'000;
  const double before = bench::cpu_seconds(RUSAGE_SELF);
  auto started = Recorder::start_prompted(choice, take_destination::NewProject{folder, false}, opener,
                                          std::move(options), std::nullopt, std::nullopt);
  if (!started) {
    failure = started.error();
    return std::nullopt;
  }
  Recorder& recorder = **started;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds + 30);
  while (std::chrono::steady_clock::now() < limit && (!recorder.elapsed() || *recorder.elapsed() < seconds)) {
    (void)recorder.events();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto end = recorder.stop(std::chrono::seconds(90));
  TakeRun run;
  run.cpu = bench::cpu_seconds(RUSAGE_SELF) - before;
  if (!end || !end->finished) {
    failure = "the take did not finish";
    return std::nullopt;
  }
  for (const auto& [name, counts] : end->counts) {
    const std::uint64_t written = counts.pictures_offered - counts.pictures_shed;
    (name == "screen" ? run.screen_pictures : run.camera_pictures) = written;
    run.shed += counts.pictures_shed + counts.sound_frames_shed;
  }
  std::vector<std::string> recordings;
  for (const auto& segment : end->segments) recordings.push_back(segment.recording);
  for (const auto& recording : recordings) {
    std::ifstream in(end->folder / "recordings" / recording / "manifest.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto manifest = format::RecordingManifestCodec::decode(text);
    if (!manifest) {
      failure = "the manifest does not read";
      return std::nullopt;
    }
    for (const auto& segment : manifest->segments) {
      run.dropped += segment.dropped_samples.video + segment.dropped_samples.audio;
      if (segment.source_dropped_samples)
        for (const auto& [source, dropped] : *segment.source_dropped_samples)
          run.dropped += dropped.video + dropped.audio;
    }
    break;  // one sitting: the segments all list the same recording
  }
  return run;
}

// Both ffmpeg children at once: the screen grabbed and encoded, the camera's pictures encoded from raw NV12.
std::optional<double> through_ffmpeg(const std::string& display, std::uint64_t screen_pictures,
                                     std::uint64_t camera_pictures, std::string& failure) {
  const auto& ffmpeg = av::ffmpeg::ffmpeg();
  if (!ffmpeg) {
    failure = "no ffmpeg";
    return std::nullopt;
  }
  const double before = bench::cpu_seconds(RUSAGE_CHILDREN);
  auto grab = av::ChildProcess::spawn(*ffmpeg,
                                      {"-v",
                                       "error",
                                       "-nostats",
                                       "-f",
                                       "x11grab",
                                       "-framerate",
                                       "30",
                                       "-video_size",
                                       "1920x1080",
                                       "-i",
                                       display,
                                       "-frames:v",
                                       std::to_string(screen_pictures),
                                       "-c:v",
                                       "libx264",
                                       "-preset",
                                       "ultrafast",
                                       "-tune",
                                       "zerolatency",
                                       "-f",
                                       "null",
                                       "-"},
                                      av::ChildStreams{.input = false});
  if (!grab) {
    failure = grab.error();
    return std::nullopt;
  }
  grab->output().close();
  const std::string size = std::to_string(kCameraWidth) + "x" + std::to_string(kCameraHeight);
  auto encode = av::ChildProcess::spawn(
      *ffmpeg,
      {"-v", "error", "-nostats", "-f",      "rawvideo", "-pix_fmt",  "nv12",  "-s",          size, "-r",   "30",
       "-i", "-",     "-c:v",     "libx264", "-preset",  "ultrafast", "-tune", "zerolatency", "-f", "null", "-"});
  if (!encode) {
    failure = encode.error();
    return std::nullopt;
  }
  encode->output().close();
  // Fed at the camera's pace, as the take got them.
  std::vector<std::uint8_t> picture(std::size_t{kCameraWidth} * kCameraHeight * 3 / 2);
  const camera::Nv12Target target{
      picture.data(), kCameraWidth, picture.data() + std::size_t{kCameraWidth} * kCameraHeight,
      kCameraWidth,   kCameraWidth, kCameraHeight};
  auto next = std::chrono::steady_clock::now();
  for (std::uint64_t n = 0; n < camera_pictures; ++n) {
    camera::paint_made_up_picture(n, target);
    if (!write_all(encode->input().get(),
                   std::string_view(reinterpret_cast<const char*>(picture.data()), picture.size()))) {
      failure = "ffmpeg stopped reading";
      return std::nullopt;
    }
    next += std::chrono::microseconds(33'333);
    std::this_thread::sleep_until(next);
  }
  encode->input().close();
  const auto encoded = encode->wait();
  const auto grabbed = grab->wait();
  if (!encoded || !encoded->success() || !grabbed || !grabbed->success()) {
    failure = "ffmpeg failed: " + av::read_to_end(grab->error().get()) + av::read_to_end(encode->error().get());
    return std::nullopt;
  }
  return bench::cpu_seconds(RUSAGE_CHILDREN) - before;
}

void take_against_ffmpeg(benchmark::State& state) {
  for (auto _ : state) {
    auto xvfb = screen::XvfbDisplay::start(1920, 1080);
    if (!xvfb) return state.SkipWithError(xvfb.error().c_str());
    const std::string display = (*xvfb)->name();
    const pid_t painter = start_painter(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const fs::path folder = fs::temp_directory_path() / ("take-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string failure;
    std::optional<TakeRun> ours;
    std::optional<double> theirs;
    if (auto x = screen::XConnection::open(display); !x) {
      failure = x.error();
    } else if (auto displays = screen::monitors(**x); !displays || displays->empty()) {
      failure = "the server shows no display";
    } else if (ours = through_take(display, displays->front().id, bench_seconds(), folder, failure); ours) {
      theirs = through_ffmpeg(display, ours->screen_pictures, ours->camera_pictures, failure);
    }
    ::kill(painter, SIGKILL);
    ::waitpid(painter, nullptr, 0);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (!ours || !theirs) return state.SkipWithError(failure.c_str());
    state.counters["screen_pictures"] = static_cast<double>(ours->screen_pictures);
    state.counters["camera_pictures"] = static_cast<double>(ours->camera_pictures);
    state.counters["shed"] = static_cast<double>(ours->shed);
    state.counters["dropped"] = static_cast<double>(ours->dropped);
    state.counters["take_cpu_s"] = ours->cpu;
    state.counters["ffmpeg_cpu_s"] = *theirs;
    state.counters["ratio"] = ours->cpu / *theirs;
  }
}

BENCHMARK(take_against_ffmpeg)
    ->Name("take/xvfb_1920x1080_camera_1280x720_mic_libx264")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
