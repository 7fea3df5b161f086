// One frame of a window of about 2,000 elements at 1280 x 800: a top bar of 40 raised controls (gradient,
// border, drop shadow, inset highlight, an icon each), a scrolling list of 1,000 labelled rows of which
// about 40 show, a wall of 200 rounded bordered tiles (a swatch, an icon and a label each) and a status
// bar of labels. Goal: the whole frame under 8 ms median at scale 1, after a warm-up frame.
//
// BM_FrameStages builds the tree, then lays it out, prepaints and paints it into a 1280 x 800 image, and
// reports the stages apart (build_ms, layout_ms, prepaint_ms, paint_ms, averages of a frame); at scale 2
// it has no goal. BM_WindowFrame draws the same view in a window (not on screen: into its own image), as
// every frame of the application does. BM_PointerMove moves the pointer inside one row (no hover state
// changes: no frame) or between two rows (the hover moves: one frame), and counts the frames a move costs.
// The fonts are DejaVu Sans and DejaVu Sans Mono from fonts-dejavu-core, registered from memory.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "text_bench_main.h"
#include "ui/paint/bitmap.h"
#include "ui/paint/painter.h"
#include "ui/window/frame.h"
#include "ui/window/frame_hook.h"
#include "ui_frame_view.h"

namespace {

using namespace corvelin::ui;
using namespace bench::ui_frame;

double milliseconds_since(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

void BM_FrameStages(benchmark::State& state) {
  const WithIcons icons;
  const float scale = static_cast<float>(state.range(0));
  const Theme theme = Theme::dark();
  ScrollHandle list_scroll;
  Bitmap image(Bitmap::side_for(kWindow.width, scale), Bitmap::side_for(kWindow.height, scale));
  Painter painter(image.target(), scale);
  Frame frame;
  const auto draw = [&] {
    const auto began = std::chrono::steady_clock::now();
    AnyElement root = window_view(theme, list_scroll);
    const double build = milliseconds_since(began);
    painter.clear(theme.background);
    frame.draw(root, kWindow, painter, nullptr);
    return build;
  };
  (void)draw();  // warm-up: glyphs, icons and shadow masks
  double build = 0, layout = 0, prepaint = 0, paint = 0;
  for (auto _ : state) {
    build += draw();
    layout += frame.stages().layout * 1e3;
    prepaint += frame.stages().prepaint * 1e3;
    paint += frame.stages().paint * 1e3;
    benchmark::DoNotOptimize(image.pixels.data());
  }
  const auto per_frame = [&](double total) { return total / static_cast<double>(state.iterations()); };
  state.counters["build_ms"] = per_frame(build);
  state.counters["layout_ms"] = per_frame(layout);
  state.counters["prepaint_ms"] = per_frame(prepaint);
  state.counters["paint_ms"] = per_frame(paint);
  state.counters["elements"] = kElements;
}
BENCHMARK(BM_FrameStages)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_WindowFrame(benchmark::State& state) {
  BenchWindow w;
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

// Arg 0: moves inside one row; 1: moves between two rows.
void BM_PointerMove(benchmark::State& state) {
  BenchWindow w;
  const bool between_rows = state.range(0) == 1;
  // Rows start under the 41 px bar; x inside the list.
  const Point first{100, 41 + kRowHeight * 5 + 4};
  const Point second{between_rows ? first.x : first.x + 30, between_rows ? first.y + kRowHeight : first.y + 6};
  (void)w.window->dispatch(MouseMoveEvent{first, std::nullopt, {}});
  w.t.dispatcher->advance_clock(Delay::from_milliseconds(100));
  const std::uint64_t before = frames_drawn();
  std::int64_t moves = 0;
  for (auto _ : state) {
    (void)w.window->dispatch(MouseMoveEvent{moves++ % 2 == 0 ? second : first, std::nullopt, {}});
    // Lets the window draw whatever frame the move asked for, as the application's loop would.
    w.t.dispatcher->advance_clock(Delay::from_milliseconds(100));
  }
  state.counters["frames_per_move"] = static_cast<double>(frames_drawn() - before) / static_cast<double>(moves);
}
BENCHMARK(BM_PointerMove)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return bench::run_text_benchmarks(argc, argv); }
