// One frame of the teleprompter's script at 1920 x 1080: a 5,000-word script in 12 chapters, its layout
// cached, scrolled a little further every frame, with the spoken word dimming what was read and the
// side-by-side fade on. Goal: at most twice the time the toolkit takes to paint the same visible rows as plain
// text in one colour (no dimming, no fade), measured in the same run (PlainRows). And a layout after a look
// change at most 1.2 times a first layout of the same script.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "prompter/view/stage.h"
#include "prompter/view/text_layout.h"
#include "text_bench_main.h"
#include "ui/paint/bitmap.h"
#include "ui/paint/painter.h"
#include "ui/text/text_system.h"

namespace {

using namespace corvelin;
using namespace corvelin::prompter;

constexpr float kWidth = 1920;
constexpr float kHeight = 1080;

PrompterModel script_model() {
  PrompterModel model;
  const char* words[] = {"the", "reader", "follows", "this", "script", "[cue: pause]", "**slowly**", "and", "well"};
  for (int c = 0; c < 12; ++c) {
    std::string chapter = "## Chapter " + std::to_string(c + 1) + "\n";
    for (int w = 0; w < 5000 / 12; ++w) {
      chapter += words[(w * 7 + c) % 9];
      chapter += (w % 40 == 39) ? "\n" : " ";
    }
    model.chapters.push_back(chapter);
  }
  model.colours = PrompterColours{"000000", "ffffff", "ff8800", "DejaVu Sans", {}};
  model.overlay.mode = OverlayMode::capture;
  model.overlay.layout = OverlayLayout::sideBySide;
  model.overlay.splitPosition = 0.5;
  model.overlay.blendWidth = 120;
  model.generation = 1;
  return model;
}

struct Scene {
  PrompterModel model = script_model();
  Rect area = script_area(model.overlay, false, kWidth, kHeight);
  TextLayout layout = build_text_layout(model, static_cast<float>(area.width), static_cast<float>(area.height),
                                        ui::TextSystem::shared());
  ui::Bitmap frame{static_cast<int>(area.width), static_cast<int>(area.height)};
};

Scene& scene() {
  static Scene s;
  return s;
}

void PromptedFrame(benchmark::State& state) {
  Scene& s = scene();
  const Fade fade{s.model.overlay, s.area, false};
  const auto spoken = static_cast<std::int64_t>(s.layout.words.size() / 2);
  const ui::Bounds bounds{{0, 0}, {static_cast<float>(s.area.width), static_cast<float>(s.area.height)}};
  // Scrolled so that the spoken word's paragraph is on screen.
  const float base = static_cast<float>(s.layout.word_tops[static_cast<std::size_t>(spoken)]) - 300;
  float offset = base;
  for (auto _ : state) {
    ui::Painter painter(s.frame.target(), 1);
    paint_text(s.layout, bounds, fade, spoken, offset, painter);
    offset = offset > base + 400 ? base : offset + 1.5f;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PromptedFrame)->Unit(benchmark::kMillisecond);

void PlainRows(benchmark::State& state) {
  Scene& s = scene();
  const auto spoken = static_cast<std::int64_t>(s.layout.words.size() / 2);
  const float base = static_cast<float>(s.layout.word_tops[static_cast<std::size_t>(spoken)]) - 300;
  float offset = base;
  for (auto _ : state) {
    ui::Painter painter(s.frame.target(), 1);
    for (const Para& p : s.layout.paras) {
      const float py = s.layout.top + p.y - offset;
      if (py > s.area.height || py + p.height < 0) continue;
      for (std::size_t r = 0; r < p.rows.size(); ++r) {
        const float top = py - (p.line_height - p.text_height) / 2 + static_cast<float>(r) * p.line_height;
        p.rows[r].paint(painter, {s.layout.text_x, top}, p.line_height, ui::hsla(0, 0, 1, 1));
      }
    }
    offset = offset > base + 400 ? base : offset + 1.5f;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PlainRows)->Unit(benchmark::kMillisecond);

void FirstLayout(benchmark::State& state) {
  const PrompterModel model = script_model();
  for (auto _ : state) {
    // A text system of its own each time, so nothing shaped before is reused.
    ui::TextSystem text;
    benchmark::DoNotOptimize(build_text_layout(model, kWidth / 2, kHeight, text));
  }
}
BENCHMARK(FirstLayout)->Unit(benchmark::kMillisecond);

void LayoutAfterLookChange(benchmark::State& state) {
  PrompterModel model = script_model();
  for (auto _ : state) {
    ui::TextSystem text;
    state.PauseTiming();
    benchmark::DoNotOptimize(build_text_layout(model, kWidth / 2, kHeight, text));
    model.look.margin = model.look.margin == 0.1 ? 0.12 : 0.1;
    ++model.generation;
    state.ResumeTiming();
    benchmark::DoNotOptimize(build_text_layout(model, kWidth / 2, kHeight, text));
  }
}
BENCHMARK(LayoutAfterLookChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_text_benchmarks(argc, argv); }
