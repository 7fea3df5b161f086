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
#include "ui/elements/scroll.h"
#include "ui/elements/text_element.h"
#include "ui/image/asset_source.h"
#include "ui/image/svg_icon.h"
#include "ui/paint/bitmap.h"
#include "ui/paint/painter.h"
#include "ui/testing/test_app.h"
#include "ui/theme/theme.h"
#include "ui/window/frame.h"
#include "ui/window/frame_hook.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin::ui;

constexpr Size<float> kWindow{1280, 800};
constexpr int kControls = 40;
constexpr int kRows = 1000;
constexpr float kRowHeight = 20;
constexpr int kTiles = 200;
constexpr int kStatusLabels = 60;
// root, bar, body, list, wall, status; each control 2, row 1, tile 4, status label 1
constexpr int kElements = 6 + 2 * kControls + kRows + 4 * kTiles + kStatusLabels;

struct Icons final : AssetSource {
  std::optional<std::string> load(std::string_view) const override {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"black\" "
           "stroke-width=\"1.7\"><path d=\"M12 5v14M5 12h14\"/><circle cx=\"12\" cy=\"12\" r=\"9\"/></svg>";
  }
  std::vector<std::string> list(std::string_view) const override { return {}; }
};

AnyElement window_view(const Theme& theme, const ScrollHandle& list_scroll) {
  const std::vector<BoxShadow> raised{BoxShadow{hsla(0, 0, 1, 0.2f), {0, 1}, 0, 0, true},
                                      BoxShadow{hsla(0, 0, 0, 0.4f), {0, 1}, 2, 0, false}};
  std::vector<AnyElement> controls;
  for (int i = 0; i < kControls; ++i) {
    controls.emplace_back(div()
                              .id(i)
                              .size(26)
                              .flex()
                              .items_center()
                              .justify_center()
                              .rounded(6)
                              .border(1)
                              .border_colour(theme.primary_active)
                              .bg(linear_gradient(180, {theme.secondary_hover, 0}, {theme.secondary, 1}))
                              .shadow(raised)
                              .hover_style(StyleRefinement().bg(theme.secondary_active))
                              .child(svg("icons/" + std::to_string(i % 8) + ".svg").size(14)));
  }
  std::vector<AnyElement> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    rows.emplace_back(text("Take " + std::to_string(i + 1) + " of the narration, camera and screen")
                          .id(i)
                          .h(kRowHeight)
                          .flex_none()
                          .padding_x(10)
                          .truncate()
                          .border_bottom(1)
                          .border_colour(theme.border)
                          .hover_style(StyleRefinement().bg(theme.list_hover)));
  }
  std::vector<AnyElement> tiles;
  for (int i = 0; i < kTiles; ++i) {
    tiles.emplace_back(div()
                           .flex_row()
                           .items_center()
                           .gap(4)
                           .w(96)
                           .h(26)
                           .padding_x(5)
                           .rounded(5)
                           .border(1)
                           .border_colour(theme.border)
                           .bg(theme.muted)
                           .child(div().size(10).rounded(3).bg(hsla(static_cast<float>(i % 12) / 12, 0.6f, 0.5f, 1)))
                           .child(svg("icons/tile.svg").size(12).text_colour(theme.muted_foreground))
                           .child(text("Clip " + std::to_string(i + 1)).text_size(10)));
  }
  std::vector<AnyElement> status;
  for (int i = 0; i < kStatusLabels; ++i) {
    status.emplace_back(text(i == 7 ? std::string() : "00:" + std::to_string(10 + i)).font_family("DejaVu Sans Mono"));
  }
  return div()
      .size_full()
      .flex_col()
      .bg(theme.background)
      .font_family("DejaVu Sans")
      .text_size(12)
      .text_colour(theme.foreground)
      .child(div()
                 .flex_row()
                 .items_center()
                 .gap(4)
                 .h(40)
                 .padding_x(8)
                 .flex_none()
                 .bg(theme.title_bar)
                 .border_bottom(1)
                 .border_colour(theme.title_bar_border)
                 .children(std::move(controls)))
      .child(
          div()
              .flex_row()
              .flex_1()
              .min_h(0)
              .child(div()
                         .id("rows")
                         .w(320)
                         .flex_none()
                         .flex_col()
                         .overflow_y_scroll()
                         .track_scroll(list_scroll)
                         .bg(theme.list)
                         .children(std::move(rows)))
              .child(div().flex_1().flex_row().flex_wrap().content_start().gap(6).padding(8).overflow_hidden().children(
                  std::move(tiles))))
      .child(div()
                 .flex_row()
                 .gap(8)
                 .h(22)
                 .padding_x(8)
                 .flex_none()
                 .items_center()
                 .bg(theme.title_bar)
                 .text_size(10)
                 .text_colour(theme.muted_foreground)
                 .children(std::move(status)));
}

double milliseconds_since(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

struct WithIcons {
  WithIcons() {
    set_asset_source(std::make_shared<Icons>());
    clear_icon_cache();
  }
  ~WithIcons() {
    set_asset_source(nullptr);
    clear_icon_cache();
  }
};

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

// The view of the window: rebuilt every frame, as views are.
struct Root {
  Theme theme = Theme::dark();
  ScrollHandle list_scroll;

  AnyElement render(Window&, Context<Root>&) { return window_view(theme, list_scroll); }
};

struct BenchWindow {
  BenchWindow() : root(t.app->new_entity<Root>([](Context<Root>&) { return Root(); })) {
    WindowOptions options;
    options.title = "frame";
    options.size = kWindow;
    window = std::make_unique<Window>(*t.app, options, root);
    (void)window->draw_now();
  }

  TestApp t;
  WithIcons icons;
  Entity<Root> root;
  std::unique_ptr<Window> window;
};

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
