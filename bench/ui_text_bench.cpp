// Shaping and painting 1,000 labels of 8 to 30 characters (words of interface text) at 12.5 px onto a
// 1280 x 800 frame at scale 1, as the timeline's and panels' labels are drawn: each label is looked up in
// the frame's line cache and painted. Warm: the same labels every frame, so the cache holds them.
// Cold: labels never seen before every frame, so every one is shaped. Goals: under 1.5 ms warm and
// 10 ms cold (median). The fonts are DejaVu Sans from fonts-dejavu-core, registered from memory.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "split_mix.h"
#include "text_bench_main.h"
#include "ui/paint/bitmap.h"
#include "ui/paint/painter.h"
#include "ui/text/line_cache.h"
#include "ui/text/text_system.h"

namespace {

using namespace corvelin::ui;

constexpr int kLabels = 1000;
constexpr float kSize = 12.5f;

std::vector<std::string> labels(std::uint64_t seed) {
  static const char* const kWords[] = {"Clip",   "timeline", "Export", "Record",  "sound",  "the",  "a",
                                       "render", "Graphics", "queue",  "camera",  "mic",    "take", "Zoom",
                                       "layout", "Captions", "fade",   "chapter", "marker", "to",   "of"};
  bench::SplitMix random(seed);
  std::vector<std::string> out;
  for (int i = 0; i < kLabels; ++i) {
    const std::size_t length = 8 + random.below(23);
    // A number of its own keeps every label of every seed distinct.
    std::string label = std::to_string(seed * kLabels + static_cast<std::uint64_t>(i));
    while (label.size() < length) {
      if (!label.empty()) label += ' ';
      label += kWords[random.below(std::size(kWords))];
    }
    label.resize(length);
    out.push_back(std::move(label));
  }
  return out;
}

FontId font() {
  FontRequest request;
  request.family = "DejaVu Sans";
  return *TextSystem::shared().font_id(request);
}

void paint(Painter& painter, LineCache& cache, const std::vector<std::string>& texts, FontId id) {
  for (int i = 0; i < kLabels; ++i) {
    const std::string& text = texts[static_cast<std::size_t>(i)];
    const FontRun run{text.size(), id};
    const ShapedLine line = cache.line(text, kSize, std::span(&run, 1));
    line.paint(painter, Point{static_cast<float>(i % 6) * 210 + 4, static_cast<float>(i / 6) * 4.7f}, 16,
               rgb(0xEDEDED));
  }
  cache.end_frame();
}

void BM_LabelsWarm(benchmark::State& state) {
  const FontId id = font();
  const std::vector<std::string> texts = labels(7);
  Bitmap frame(1280, 800);
  Painter painter(frame.target(), 1);
  LineCache cache(TextSystem::shared());
  paint(painter, cache, texts, id);  // the first frame shapes them
  for (auto _ : state) {
    paint(painter, cache, texts, id);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.counters["labels"] = kLabels;
}
BENCHMARK(BM_LabelsWarm)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_LabelsCold(benchmark::State& state) {
  const FontId id = font();
  Bitmap frame(1280, 800);
  Painter painter(frame.target(), 1);
  LineCache cache(TextSystem::shared());
  paint(painter, cache, labels(1), id);  // glyphs of the words rasterised once, as a running app has
  std::uint64_t seed = 100;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::string> texts = labels(seed++);
    state.ResumeTiming();
    paint(painter, cache, texts, id);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.counters["labels"] = kLabels;
}
BENCHMARK(BM_LabelsCold)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return bench::run_text_benchmarks(argc, argv); }
