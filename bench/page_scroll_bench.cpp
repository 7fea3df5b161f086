// A scrolling page capture: the default 6 s at 30 fps (180 frames) of a 1280-point-wide page on a loopback
// site, through the whole capture (settle, measure, warm-up walk, frame script, paint and picture waits,
// snapshot at scale 2, ProRes 422), against a bare loop over the same page in the same confined browser that
// only scrolls and takes the screenshot at scale 2. Goal: the capture's frames a second ("fps") at 0.8x the
// bare loop's or better.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "core/time/time.h"
#include "media/web/browser.h"
#include "media/web/page_view.h"
#include "media/web/testing/loopback_site.h"
#include "media/web/web_bridge.h"
#include "media/web_capture/page_capture.h"

#include "benchmark_main.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;

constexpr double kWidth = 1280;
constexpr double kHeight = 720;
constexpr std::int64_t kFrames = 180;

const fs::path& folder() {
  static const fs::path made = [] {
    const fs::path path = fs::temp_directory_path() / fmt::format("corvelin-page-scroll-bench-{}", ::getpid());
    fs::create_directories(path);
    return path;
  }();
  return made;
}

web::testing_support::LoopbackSite& site() {
  static auto* const made = [] {
    auto* s = new web::testing_support::LoopbackSite();
    std::string body =
        "<!doctype html><title>Long read</title><style>body{margin:0 auto;max-width:900px;"
        "font:20px/32px serif}</style><h1>A long read</h1>";
    for (int i = 0; i < 60; ++i)
      body += fmt::format("<h2>Part {}</h2><p>{}</p>", i,
                          "Paragraph text that fills the page with lines to scroll past, again and again. ");
    body += "<p>The passage the scroll ends on, marked once it holds.</p>";
    for (int i = 0; i < 10; ++i) body += "<p>After the passage, more text to keep the page going.</p>";
    s->add("/long", body);
    return s;
  }();
  return *made;
}

web::CaptureOptions options() {
  web::CaptureOptions o;
  o.policy = site().policy();
  return o;
}

void BM_ScrollCapture(benchmark::State& state) {
  if (auto missing = web::browser_missing()) return state.SkipWithError(missing->c_str());
  web::set_main_thread_serves(true);
  page_capture::PageAsk ask;
  ask.url = site().url("/long");
  ask.path = folder() / "scroll.mov";
  ask.width = static_cast<std::int64_t>(kWidth);
  ask.quote = "The passage the scroll ends on";
  page_capture::ScrollAsk scroll;
  scroll.frame = Time{Time::per_second / 30};
  ask.scroll = scroll;
  double frames = 0, seconds = 0, prepare = 0, snapshot = 0;
  for (auto _ : state) {
    std::optional<Result<page_capture::PageShot, std::string>> shot;
    std::thread worker([&] { shot.emplace(web::session_capture(ask, options())); });  // not on the main thread
    worker.join();
    if (!*shot) return state.SkipWithError((*shot).error().c_str());
    frames += static_cast<double>((**shot).scroll->timing.frames);
    seconds += (**shot).scroll->write_seconds;
    prepare += (**shot).scroll->prepare_seconds;
    snapshot += (**shot).scroll->snapshot_seconds;
  }
  // Frames over the time spent making them, as the bare loop counts its own.
  state.counters["fps"] = frames / std::max(seconds, 1e-9);
  state.counters["frames"] = frames;
  // Where a frame's time goes: the page's steps before the shot, and the shot.
  state.counters["prepare_ms"] = 1000 * prepare / std::max(frames, 1.0);
  state.counters["snapshot_ms"] = 1000 * snapshot / std::max(frames, 1.0);
}

void BM_BareScrollAndShot(benchmark::State& state) {
  if (auto missing = web::browser_missing()) return state.SkipWithError(missing->c_str());
  double frames = 0, seconds = 0;
  std::string failure;
  std::thread worker([&] {
    auto view = web::View::open(site().url("/long"), "", kWidth, kHeight, site().policy());
    if (!view) {
      failure = view.error();
      return;
    }
    for (int i = 0; i < 400; ++i) {
      auto ready =
          view->evaluate_number("loading", "document.readyState === 'complete' && location.protocol !== 'about:'");
      if (ready && *ready == 1.0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto _ : state) {
      const auto began = std::chrono::steady_clock::now();
      for (std::int64_t i = 0; i < kFrames; ++i) {
        (void)view->evaluate_number("scrolling", fmt::format("window.scrollTo(0, {}); window.scrollY", i * 20));
        auto shot = view->snapshot(kWidth, kHeight, 2);
        if (!shot) {
          failure = shot.error();
          return;
        }
        benchmark::DoNotOptimize(shot);
      }
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      frames += static_cast<double>(kFrames);
    }
  });
  worker.join();
  if (!failure.empty()) return state.SkipWithError(failure.c_str());
  state.counters["fps"] = frames / std::max(seconds, 1e-9);
}

BENCHMARK(BM_ScrollCapture)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BareScrollAndShot)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return folder(); });
}
