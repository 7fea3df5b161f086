// A Wayland screen take's cost against the X11 path's on the same picture: 1920 x 1080 changing every picture,
// captured at 30 pictures a second, converted and encoded by the take's screen source for
// CORVELIN_WAYLAND_BENCH_PICTURES pictures (300 by default). The Wayland side reads a PipeWire stream as a
// portal hands one out (a private daemon, the stream sent by a producer of the benchmark's own in BGRx shared
// memory); the X11 side grabs a private Xvfb whose full-screen window a painter repaints. What the producer and
// the painter spend (the compositor's and the X client's work) is left out. Reported: each side's CPU time per
// picture (this process), the Wayland one against the X11 one (the goal is at most 1.2), and the pictures each
// side shed (the goal is none).

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "process_cpu.h"

#include "core/files/testing/scratch_home.h"
#include "core/json/number_text.h"
#include "record/screen/portal_feed.h"
#include "record/screen/screen_feed.h"
#include "record/screen/screen_source.h"
#include "record/screen/stream_pixels.h"
#include "record/screen/testing/private_pipewire.h"
#include "record/screen/testing/stream_producer.h"
#include "record/screen/testing/xvfb_display.h"
#include "record/screen/x11_content.h"
#include "record/take/movie_queue.h"
#include "record/take/take_clock.h"

namespace {

using namespace corvelin;
using namespace corvelin::record;
using namespace corvelin::record::screen;

std::uint64_t bench_pictures() {
  const char* text = std::getenv("CORVELIN_WAYLAND_BENCH_PICTURES");
  const auto pictures = text ? decimal_to_double(text) : std::nullopt;
  return pictures && *pictures >= 1 ? static_cast<std::uint64_t>(*pictures) : 300;
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Calls `make_picture(n)` 30 times a second on a thread of its own until stopped; its CPU time is kept apart.
class Pacer {
 public:
  template <typename F>
  explicit Pacer(F make_picture)
      : thread_([this, make_picture] {
          auto next = std::chrono::steady_clock::now();
          for (std::uint32_t n = 0; !stop_.load(); ++n) {
            make_picture(n);
            next += std::chrono::microseconds(33'333);
            std::this_thread::sleep_until(next);
          }
          cpu_.store(thread_cpu_seconds());
        }) {}
  // Stops the thread and gives what it spent.
  double finish() {
    stop_.store(true);
    thread_.join();
    return cpu_.load();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<double> cpu_{0};
  std::thread thread_;
};

struct Round {
  double cpu_per_picture = 0;
  std::uint64_t pictures = 0;
  std::uint64_t shed = 0;
};

// Records `pictures` encoded pictures of the feed while the pacer makes new ones.
template <typename F>
std::optional<Round> record_round(const std::shared_ptr<ScreenFeed>& feed, F make_picture, std::uint64_t pictures) {
  ScreenSourceOptions options;
  options.rate = 30;
  auto clock = std::make_shared<HostClock>();
  auto source = ScreenSource::with_feed(feed, 1920, 1080, options, clock);
  auto queue = std::make_shared<MovieQueue>(clock, 100'000, 100'000);
  const double before = bench::cpu_seconds(RUSAGE_SELF);
  Pacer pacer(make_picture);
  if (!source->start(queue)) {
    pacer.finish();
    return std::nullopt;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(pictures / 10 + 30);
  while (source->shared()->outputs.load() < pictures && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  source->stop();
  const double helper = pacer.finish();
  const double spent = bench::cpu_seconds(RUSAGE_SELF) - before - helper;
  Round round;
  round.pictures = source->shared()->outputs.load();
  round.cpu_per_picture = spent / static_cast<double>(std::max<std::uint64_t>(round.pictures, 1));
  for (const auto& [before_picture, count] : source->shared()->sheds) round.shed += count;
  return round;
}

void BM_WaylandScreenAgainstX11(benchmark::State& state) {
  const std::uint64_t pictures = bench_pictures();
  for (auto _ : state) {
    std::optional<Round> wayland;
    {
      ScratchHome home("wayland-bench");
      auto pipewire = PrivatePipeWire::start(home);
      if (!pipewire) return state.SkipWithError(pipewire.error().c_str());
      auto producer = StreamProducer::start(StreamPixels::bgrx, 1920, 1080);
      if (!producer) return state.SkipWithError(producer.error().c_str());
      const auto node = (*producer)->node();
      if (!node) return state.SkipWithError("the producer got no node");
      std::shared_ptr<ScreenFeed> feed = PortalScreenFeed::create(StreamSubject{{}, *node, 1920, 1080, nullptr}, {});
      StreamProducer& sending = **producer;
      wayland = record_round(
          feed, [&sending](std::uint32_t n) { sending.send((n * 0x010305) & 0xffffff, 0xffffff); }, pictures);
    }
    auto xvfb = XvfbDisplay::start(1920, 1080);
    if (!xvfb) return state.SkipWithError(xvfb.error().c_str());
    auto x = XConnection::open((*xvfb)->name());
    if (!x) return state.SkipWithError(x.error().c_str());
    const auto displays = online_displays(**x);
    if (displays.empty()) return state.SkipWithError("Xvfb shows no display");
    ScreenSourceOptions x_options;
    x_options.rate = 30;
    x_options.display = (*xvfb)->name();
    auto created = ScreenCaptureFeed::create(screen_target::Display{displays.front(), {}, {}}, x_options);
    if (!created) return state.SkipWithError(created.error().c_str());
    std::shared_ptr<ScreenFeed> x_feed = std::move(*created);
    auto client = XClient::connect((*xvfb)->name());
    if (!client) return state.SkipWithError("the painter can't reach Xvfb");
    const std::uint32_t window = client->map({0, 0, 1920, 1080, 0x000000, "changing"});
    XClient& painter = *client;
    const auto x11 = record_round(
        x_feed, [&painter, window](std::uint32_t n) { painter.paint(window, (n * 0x010305) & 0xffffff); }, pictures);
    if (!wayland || !x11) return state.SkipWithError("a take's screen source didn't start");
    state.counters["wayland_cpu_ms_per_picture"] = wayland->cpu_per_picture * 1000;
    state.counters["x11_cpu_ms_per_picture"] = x11->cpu_per_picture * 1000;
    state.counters["wayland_over_x11"] = wayland->cpu_per_picture / std::max(x11->cpu_per_picture, 1e-9);
    state.counters["wayland_pictures"] = static_cast<double>(wayland->pictures);
    state.counters["x11_pictures"] = static_cast<double>(x11->pictures);
    state.counters["wayland_shed"] = static_cast<double>(wayland->shed);
    state.counters["x11_shed"] = static_cast<double>(x11->shed);
  }
}
BENCHMARK(BM_WaylandScreenAgainstX11)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
