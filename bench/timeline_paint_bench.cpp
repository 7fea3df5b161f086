// Drawing the timeline surface of the 5,000-clip project on a 1,600 x 400 canvas, with every lane's row
// laid out as the timeline lays them, at the fit zoom (every block in view) and at a 60 s view from the
// middle. Goals: `timeline_view::paint` into the recorder under 1 ms at the 60 s view and under 2 ms at
// fit; into an offscreen painter at most 1.5x replaying the same recorded calls straight onto that painter
// (the yardstick: what the drawing adds over its primitives).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "app/drawing/painter_drawing.h"
#include "app/drawing/recorder.h"
#include "app/shell/assets.h"
#include "app/shell/fonts.h"
#include "app/timeline/geometry.h"
#include "app/timeline/lanes.h"
#include "app/timeline_view/paint.h"
#include "project_fixture.h"
#include "ui/image/asset_source.h"
#include "ui/paint/bitmap.h"
#include "ui/paint/painter.h"
#include "ui/text/line_cache.h"
#include "ui/text/text_system.h"

namespace {

using namespace corvelin;
using namespace corvelin::app;

constexpr drawing::Rect kCanvas{0, 0, 1600, 400};

timeline_view::PaintInputs inputs(bool fit) {
  static const auto lanes =
      std::make_shared<const timeline::Lanes>(timeline::Lanes::read(bench::generated_project(5000)));
  timeline_view::PaintInputs in;
  in.lanes = lanes;
  in.rows = timeline::Rows::lay_out(*lanes, {}).rows;
  in.viewport.duration = lanes->end;
  in.viewport.width = kCanvas.w;
  in.viewport.height = kCanvas.h;
  if (!fit) {
    in.viewport.zoom = kCanvas.w / 60;
    in.viewport.from = lanes->end / 2;
  }
  in.show_playhead = true;
  in.playhead = lanes->end / 2 + 10;
  in.action_boxes = std::make_shared<std::vector<timeline_view::ActionBox>>();
  in.images_in_use = std::make_shared<std::set<std::string>>();
  return in;
}

void BM_PaintIntoRecorder(benchmark::State& state) {
  const timeline_view::PaintInputs in = inputs(state.range(0) == 1);
  drawing::Recorder r;
  for (auto _ : state) {
    r.clear();
    timeline_view::paint(r, kCanvas, in);
    benchmark::DoNotOptimize(r.calls().data());
  }
  state.counters["calls"] = static_cast<double>(r.calls().size());
}
BENCHMARK(BM_PaintIntoRecorder)->ArgName("fit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One offscreen frame, cleared before each paint; the drawing seam is made afresh for every frame, as the
// panel's canvas makes it.
struct Offscreen {
  ui::Bitmap bitmap{1600, 400};
  ui::Painter painter{bitmap.target(), 1};

  template <class Paint>
  void frame(Paint&& paint) {
    painter.clear(ui::Hsla{});
    drawing::PainterDrawing d{painter, nullptr, kCanvas, std::string(fonts::kInterfaceFamily),
                              std::string(fonts::kMonospaceFamily)};
    paint(d);
    ui::LineCache::shared().end_frame();
  }
};

void BM_PaintOntoPainter(benchmark::State& state) {
  const timeline_view::PaintInputs in = inputs(state.range(0) == 1);
  Offscreen out;
  for (auto _ : state) {
    out.frame([&](drawing::Drawing& d) { timeline_view::paint(d, kCanvas, in); });
    benchmark::DoNotOptimize(out.bitmap.pixels.data());
  }
}
BENCHMARK(BM_PaintOntoPainter)->ArgName("fit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReplayOntoPainterYardstick(benchmark::State& state) {
  const timeline_view::PaintInputs in = inputs(state.range(0) == 1);
  drawing::Recorder r;
  timeline_view::paint(r, kCanvas, in);
  Offscreen out;
  for (auto _ : state) {
    out.frame([&](drawing::Drawing& d) { r.replay(d); });
    benchmark::DoNotOptimize(out.bitmap.pixels.data());
  }
}
BENCHMARK(BM_ReplayOntoPainterYardstick)->ArgName("fit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::vector<ui::FontFile> faces = fonts::files();
  if (!faces.empty() && !ui::TextSystem::shared().add_fonts(faces)) return 1;
  ui::set_asset_source(std::make_shared<Assets>());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
