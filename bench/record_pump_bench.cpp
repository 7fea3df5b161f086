// One step of the Recording room's 8 ms pump with a 1920 x 1080 screen preview and a 1280 x 720 camera preview
// each holding a new picture: both taken and turned into pictures for the stage, the meter looked at, the picks
// checked. Its yardstick is BM_PreviewTakeOnly, the previews' own take of the same two frames in the same run.
// Goal: the pump step's median at most 2x the yardstick's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/record_view/live_capture.h"
#include "editor_window.h"
#include "record/feedback/preview.h"

namespace {

using namespace corvelin;
using app::editor::Editor;
using record::feedback::Preview;

struct Source {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::uint8_t> bytes;
};

Source source(std::uint32_t width, std::uint32_t height) {
  return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 0x7F)};
}

// Offers a frame to each preview and waits until each worker made its picture.
bool offer_and_wait(const std::vector<std::pair<std::shared_ptr<Preview>, const Source*>>& feeds, std::int64_t& tick) {
  for (const auto& [preview, s] : feeds) {
    const std::uint64_t made = preview->stats().produced;
    const Time at{tick += 705'600'000 / 10};
    preview->offer_bgra(s->width, s->height, at, s->bytes, static_cast<std::size_t>(s->width) * 4);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (preview->stats().produced == made) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
  }
  return true;
}

struct Feeds {
  Source screen = source(1920, 1080);
  Source camera = source(1280, 720);
  std::shared_ptr<Preview> screen_preview = std::make_shared<Preview>(1280, 1000);
  std::shared_ptr<Preview> camera_preview = std::make_shared<Preview>(1280, 1000);
  std::int64_t tick = 0;

  bool ready() { return offer_and_wait({{screen_preview, &screen}, {camera_preview, &camera}}, tick); }
};

void BM_PreviewTakeOnly(benchmark::State& state) {
  Feeds feeds;
  for (auto _ : state) {
    state.PauseTiming();
    if (!feeds.ready()) return state.SkipWithError("a preview made no picture");
    state.ResumeTiming();
    benchmark::DoNotOptimize(feeds.screen_preview->take());
    benchmark::DoNotOptimize(feeds.camera_preview->take());
  }
}
BENCHMARK(BM_PreviewTakeOnly)->Unit(benchmark::kMicrosecond)->Iterations(100)->Repetitions(5)->ReportAggregatesOnly();

void BM_RecordPumpStep(benchmark::State& state) {
  ::bench::editor_window::EditorWindow w;
  Feeds feeds;
  w.h.with([&](Editor& e) {
    e.room = app::editor::Room::recording;
    e.live_state.shown.screen_preview = feeds.screen_preview;
    e.live_state.shown.camera_preview = feeds.camera_preview;
    return 0;
  });
  const ui::WeakEntity<Editor> editor = w.h.weak();
  for (auto _ : state) {
    state.PauseTiming();
    if (!feeds.ready()) return state.SkipWithError("a preview made no picture");
    state.ResumeTiming();
    (void)editor.update([](Editor& e, ui::Context<Editor>& cx) { return app::editor::record_pump_step(e, cx); });
    state.PauseTiming();
    // The stage would release the pictures replaced at its next draw.
    w.h.with([](Editor& e) {
      e.retired_images.clear();
      return 0;
    });
    state.ResumeTiming();
  }
  if (!w.h.with([](Editor& e) { return e.live_state.screen_picture && e.live_state.camera_picture; })) {
    state.SkipWithError("the pump took no picture");
  }
}
BENCHMARK(BM_RecordPumpStep)->Unit(benchmark::kMicrosecond)->Iterations(100)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }
