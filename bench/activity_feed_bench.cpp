// The activity feed over a project whose log holds the 500 standing steps it keeps, in the Editing room at
// 1340 x 860, scale 1: one frame of the main window (render, layout, prepaint, paint) with the feed open,
// against the same frame with it closed. Goal: the open frame's median at most 1.5x the closed one's plus
// 2 ms. BM_ActivityCopyUnderAppends copies the log as the feed does once per frame while eight threads
// append steps; each copy is timed from asking for the lock to releasing it, an upper bound of the time it
// is held ("worst_copy_ms" the longest). Goal: under 0.1 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/overlays.h"
#include "app/editor/testing/headless_editor.h"
#include "editor_window.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;

constexpr int kSteps = 500;

std::shared_ptr<app::SharedActivity> activity_of(app::editor::testing::HeadlessEditor& h) {
  return h.with([](Editor& e) -> std::shared_ptr<app::SharedActivity> {
    const app::editor::OpenProject* open = e.state.open_project();
    return open && open->host ? open->host->activity() : nullptr;
  });
}

void append(app::SharedActivity& shared, std::int64_t revision) {
  const std::lock_guard lock(shared.mutex);
  shared.log.record(ChangeKind::edit, revision, "Trim the pause after the intro", revision % 3 ? "user" : "agent:bot",
                    Date::now());
}

// The editor with the package open, its log filled with 500 steps and its window drawn until it settled.
struct FeedWindow : ::bench::editor_window::EditorWindow {
  explicit FeedWindow(bool feed_open) {
    open_package([](Editor& e) { e.show_first_run = false; });
    if (const auto shared = activity_of(h)) {
      for (int i = 0; i < kSteps; ++i) append(*shared, i + 2);
    }
    h.with([&](Editor& e) { e.activity_open = feed_open; });
    show();
    settle();
  }

  bool ready() {
    return h.with([](Editor& e) { return e.state.is_open(); }) && activity_of(h) != nullptr;
  }
};

void frames(benchmark::State& state, bool feed_open) {
  FeedWindow w(feed_open);
  if (!w.ready()) return state.SkipWithError("the editor did not open the package");
  for (auto _ : state) (void)w.window->draw_now();
}

void BM_FrameFeedClosed(benchmark::State& state) { frames(state, false); }
BENCHMARK(BM_FrameFeedClosed)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_FrameFeedOpen(benchmark::State& state) { frames(state, true); }
BENCHMARK(BM_FrameFeedOpen)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_ActivityCopyUnderAppends(benchmark::State& state) {
  const auto shared = std::make_shared<app::SharedActivity>();
  for (int i = 0; i < kSteps; ++i) append(*shared, i + 1);
  std::atomic<bool> stop = false;
  std::atomic<std::int64_t> revision = kSteps + 1;
  std::vector<std::thread> appenders;
  for (int t = 0; t < 8; ++t) {
    appenders.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        append(*shared, revision.fetch_add(1));
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
  }
  double worst = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto copy = app::editor::copy_activity(*shared);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(copy);
    state.SetIterationTime(ms / 1000);
    worst = std::max(worst, ms);
  }
  stop = true;
  for (std::thread& t : appenders) t.join();
  state.counters["worst_copy_ms"] = worst;
}
BENCHMARK(BM_ActivityCopyUnderAppends)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }
