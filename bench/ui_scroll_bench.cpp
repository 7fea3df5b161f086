// A frame of a list of 2,000 rows scrolled to its middle in a 1280 x 800 window: the view builds the
// rows (a coloured box and a marker box each, 28 px high), the frame lays them all out, prepaints them
// and paints only the ones in view. The cost of a frame follows the rows laid out; what is painted stays
// at a screenful.
//
// Counters: rows painted a frame (about 29 when only the rows in view paint).

#include <benchmark/benchmark.h>

#include <vector>

#include "ui/elements/canvas.h"
#include "ui/paint/bitmap.h"
#include "ui/paint/painter.h"
#include "ui/window/frame.h"

namespace {

using namespace corvelin::ui;

constexpr int kRows = 2000;
constexpr float kRowHeight = 28;

AnyElement list(const ScrollHandle& handle, int& painted) {
  std::vector<AnyElement> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    rows.emplace_back(div()
                          .h(kRowHeight)
                          .flex_none()
                          .flex_row()
                          .items_center()
                          .gap(8)
                          .padding_x(12)
                          .bg(i % 2 == 0 ? rgb(0x111111) : rgb(0x161616))
                          .child(div().size(12).rounded(3).bg(rgb(0xF0562A)))
                          .child(canvas([&painted](const Bounds&, PaintContext&) { ++painted; }).w(200).h(10)));
  }
  return AnyElement(div().size_full().child(
      div().id("rows").size_full().flex_col().overflow_y_scroll().track_scroll(handle).children(rows)));
}

void BM_ScrolledListFrame(benchmark::State& state) {
  Bitmap target(1280, 800);
  Frame frame;
  ScrollHandle handle;
  handle.set_offset({0, -kRowHeight * kRows / 2});
  int painted = 0;
  int frames = 0;
  for (auto _ : state) {
    AnyElement root = list(handle, painted);
    Painter painter(target.target(), 1);
    frame.draw(root, {1280, 800}, painter, nullptr);
    ++frames;
  }
  state.counters["rows_painted"] = static_cast<double>(painted) / frames;
}
BENCHMARK(BM_ScrolledListFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
