// The screen capture's cost against ffmpeg's: a private Xvfb at 1920 x 1080 whose content changes every picture
// (a child process of this benchmark repaints a full-screen window 60 times a second, under a small window that
// stays still), grabbed at 30 pictures a second for CORVELIN_SCREEN_BENCH_PICTURES pictures (600 by default):
// the plain grab of the whole display, the composed grab that keeps the small window out, and
// `ffmpeg -f x11grab -framerate 30 -video_size 1920x1080 -i :N -f null -` for the same number of pictures.
// Reported: the CPU time per picture of each (this process's for ours, the ffmpeg child's for it), the plain
// grab against ffmpeg (the goal is at most 1.0) and the composed grab against the plain one (at most 3).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "process_cpu.h"

#include "core/json/number_text.h"
#include "media/io/ffmpeg/child_process.h"
#include "media/io/ffmpeg/locate.h"
#include "record/screen/testing/xvfb_display.h"
#include "record/screen/x11_capture.h"
#include "record/screen/x11_content.h"

namespace {

using namespace corvelin;
using namespace corvelin::record::screen;

std::uint64_t bench_pictures() {
  const char* text = std::getenv("CORVELIN_SCREEN_BENCH_PICTURES");
  const auto pictures = text ? decimal_to_double(text) : std::nullopt;
  return pictures && *pictures >= 1 ? static_cast<std::uint64_t>(*pictures) : 600;
}

// Repaints a full-screen window in a child process until killed, under a small still window.
pid_t start_painter(const std::string& display) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  auto client = XClient::connect(display);
  if (!client) ::_exit(1);
  const std::uint32_t big = client->map({0, 0, 1920, 1080, 0x000000, "changing"});
  client->map({200, 200, 400, 300, 0x808080, "kept out"});
  for (std::uint32_t n = 0;; ++n) {
    client->paint(big, (n * 0x010305) & 0xFFFFFF);
    std::this_thread::sleep_for(std::chrono::microseconds(16'667));
  }
}

struct Counter final : OutputHandler {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::uint64_t pictures = 0;
    std::uint64_t target = 0;
  };
  explicit Counter(std::shared_ptr<Shared> s) : shared(std::move(s)) {}
  void sample(const ScreenSample& sample) override {
    if (sample.status != kFrameComplete) return;
    const std::lock_guard lock(shared->mutex);
    if (++shared->pictures >= shared->target) shared->done.notify_all();
  }
  void stopped(std::string, int) override {}
  std::shared_ptr<Shared> shared;
};

// The CPU seconds this process spends grabbing `pictures` pictures through the filter.
std::optional<double> through_stream(const std::string& display, Filter filter, std::uint64_t pictures,
                                     std::string& failure) {
  auto shared = std::make_shared<Counter::Shared>();
  shared->target = pictures;
  StreamSettings settings;
  settings.name = "bench";
  settings.frame_interval = {1, 30};
  auto stream = Stream::create(display, std::move(filter), settings, std::make_unique<Counter>(shared));
  const double before = bench::cpu_seconds(RUSAGE_SELF);
  if (auto started = stream->call(true); !started) {
    failure = started.error();
    return std::nullopt;
  }
  {
    std::unique_lock lock(shared->mutex);
    shared->done.wait_for(lock, std::chrono::seconds(pictures), [&] { return shared->pictures >= pictures; });
  }
  (void)stream->call(false);
  const double spent = bench::cpu_seconds(RUSAGE_SELF) - before;
  if (shared->pictures < pictures) {
    failure = "the capture fell behind";
    return std::nullopt;
  }
  return spent;
}

std::optional<double> through_ffmpeg(const std::string& display, std::uint64_t pictures, std::string& failure) {
  const auto& ffmpeg = av::ffmpeg::ffmpeg();
  if (!ffmpeg) {
    failure = "no ffmpeg";
    return std::nullopt;
  }
  const double before = bench::cpu_seconds(RUSAGE_CHILDREN);
  auto child =
      av::ChildProcess::spawn(*ffmpeg,
                              {"-v", "error", "-nostats", "-f", "x11grab", "-framerate", "30", "-video_size",
                               "1920x1080", "-i", display, "-frames:v", std::to_string(pictures), "-f", "null", "-"},
                              av::ChildStreams{.input = false});
  if (!child) {
    failure = child.error();
    return std::nullopt;
  }
  child->output().close();
  const auto status = child->wait();
  if (!status || !status->success()) {
    failure = "ffmpeg failed: " + av::read_to_end(child->error().get());
    return std::nullopt;
  }
  return bench::cpu_seconds(RUSAGE_CHILDREN) - before;
}

void screen_capture_against_ffmpeg(benchmark::State& state) {
  for (auto _ : state) {
    auto xvfb = XvfbDisplay::start(1920, 1080);
    if (!xvfb) return state.SkipWithError(xvfb.error().c_str());
    const std::string display = (*xvfb)->name();
    const pid_t painter = start_painter(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string failure;
    auto x = XConnection::open(display);
    if (!x) return state.SkipWithError(x.error().c_str());
    auto content = Content::all(**x);
    if (!content) return state.SkipWithError(content.error().c_str());
    std::vector<ScWindow> kept_out;
    for (const ScWindow& window : content->windows)
      if (window.title == "kept out") kept_out.push_back(window);
    const std::uint64_t pictures = bench_pictures();
    double plain = 0, composed = 0, theirs = 0;
    const bool measured = [&] {
      const auto plain_run =
          through_stream(display, display_excluding(content->displays.front(), {}), pictures, failure);
      if (!plain_run) return false;
      plain = *plain_run;
      const auto composed_run =
          through_stream(display, display_excluding(content->displays.front(), kept_out), pictures, failure);
      if (!composed_run) return false;
      composed = *composed_run;
      const auto ffmpeg_run = through_ffmpeg(display, pictures, failure);
      if (!ffmpeg_run) return false;
      theirs = *ffmpeg_run;
      return true;
    }();
    ::kill(painter, SIGKILL);
    ::waitpid(painter, nullptr, 0);
    if (!measured) return state.SkipWithError(failure.c_str());
    const double n = static_cast<double>(pictures);
    state.counters["pictures"] = n;
    state.counters["kept_out_windows"] = static_cast<double>(kept_out.size());
    state.counters["plain_cpu_ms_per_picture"] = plain / n * 1e3;
    state.counters["composed_cpu_ms_per_picture"] = composed / n * 1e3;
    state.counters["ffmpeg_cpu_ms_per_picture"] = theirs / n * 1e3;
    state.counters["plain_vs_ffmpeg"] = plain / theirs;
    state.counters["composed_vs_plain"] = composed / plain;
  }
}

BENCHMARK(screen_capture_against_ffmpeg)
    ->Name("screen_capture/xvfb_1920x1080_30")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
