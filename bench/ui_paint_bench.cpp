// Painting the boxes of 2,000 elements onto a 1280 x 800 frame, as a frame's paint step does, boxes of
// control-like sizes (16 to 160 by 12 to 48 px, about five screens of area): a fifth plain, a fifth
// rounded, a fifth bordered (half of them rounded), a tenth rounded with a border or a dashed outline
// (100 of those), a tenth gradient-filled, a tenth translucent, and 200 raised controls with a blurred
// drop shadow (every fourth with an inset highlight too). Goal: under 4 ms a frame (median) with the
// shadow masks cached, and no mask made by a frame after the first.
//
// Counters: quads and shadows a frame, and the masks made while timing (0 when the cache is warm).

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <vector>

#include "split_mix.h"
#include "ui/paint/bitmap.h"
#include "ui/paint/box_decorations.h"
#include "ui/paint/painter.h"
#include "ui/paint/shadow_mask.h"

namespace {

using namespace corvelin::ui;

// An element's box as a frame paints it: its bounds and style.
struct Item {
  Bounds bounds;
  Style style;
};

float between(bench::SplitMix& random, float low, float high) {
  return low + static_cast<float>(random.unit()) * (high - low);
}

std::vector<Item> scene() {
  bench::SplitMix random(97);
  std::vector<Item> items;
  for (int i = 0; i < 2000; ++i) {
    Item item;
    Style& s = item.style;
    const float w = between(random, 16, 160);
    const float h = between(random, 12, 48);
    item.bounds = {{between(random, 0, 1280 - w), between(random, 0, 800 - h)}, {w, h}};
    s.background = solid(rgb(0x1A1A1A + 0x010101 * static_cast<std::uint32_t>(random.below(32))));
    // Controls use a handful of radii.
    const float radius = std::array{2.0f, 4.0f, 6.0f, 8.0f, 12.0f}[random.below(5)];
    const Corners<float> rounded{radius, radius, radius, radius};
    switch (i % 10) {
      case 3:
      case 4: s.corner_radii = rounded; break;
      case 5:
      case 6:
        s.border_widths = {1, 1, 1, 1};
        s.border_colour = rgb(0x2E2E2E);
        if (i % 20 < 10) s.corner_radii = rounded;
        break;
      case 7:
        s.border_widths = {1, 1, 1, 1};
        s.corner_radii = rounded;
        s.border_colour = rgb(0x2E2E2E);
        // Dashed outlines (drop zones, placeholders) are the rarer kind.
        if (i % 40 == 7 || i % 40 == 17) {
          s.border_colour = rgb(0x8A8A8A);
          s.border_style = BorderStyle::dashed;
          s.background = Background{};
          if (i % 40 == 7) s.corner_radii = {};
        }
        break;
      case 8:
        s.border_widths = {1, 1, 1, 1};
        s.border_colour = rgb(0x0E0E0E);
        s.background = linear_gradient(180, {rgb(0x242424), 0}, {rgb(0x1A1A1A), 1});
        s.corner_radii = rounded;
        break;
      case 9:
        s.background = solid(rgba(0xF0562A40));
        s.corner_radii = rounded;
        break;
      default: break;
    }
    if (i % 10 == 0) {
      // A raised control: a soft drop shadow, and on every fourth an inset highlight too.
      s.corner_radii = {6, 6, 6, 6};
      s.box_shadows.push_back({rgba(0x00000066), {0, 1}, std::array{1.0f, 2.0f, 3.0f}[random.below(3)], 0, false});
      if (i % 40 == 0) s.box_shadows.push_back({rgba(0xFFFFFF14), {0, 1}, 0, 0, true});
    }
    items.push_back(item);
  }
  return items;
}

void paint(Painter& painter, const std::vector<Item>& items) {
  painter.clear(rgb(0x0A0A0A));
  for (const Item& item : items) paint_box(painter, item.style, item.bounds);
}

void BM_PaintQuads(benchmark::State& state) {
  const std::vector<Item> items = scene();
  Bitmap frame(1280, 800);
  ShadowMaskCache masks;
  Painter painter(frame.target(), 1, &masks);
  paint(painter, items);  // the first frame fills the mask cache
  const std::size_t warm = masks.made();
  for (auto _ : state) {
    paint(painter, items);
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
  std::size_t shadows = 0;
  for (const Item& item : items) shadows += item.style.box_shadows.size();
  state.counters["quads"] = static_cast<double>(items.size());
  state.counters["shadows"] = static_cast<double>(shadows);
  state.counters["masks_made_warm"] = static_cast<double>(masks.made() - warm);
}
BENCHMARK(BM_PaintQuads)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
