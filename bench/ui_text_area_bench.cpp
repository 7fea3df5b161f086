// Typing one character into a 20,000-line text area, then drawing the frame: the area of 24 rows in a
// 900 x 600 frame at scale 1, its text of prose lines 30 to 90 characters long, the caret in the middle.
// The edit re-lays out only the paragraph typed into; the frame lays the area out, scrolls the caret into
// view and paints the rows shown. Goal: under 2 ms median per keystroke, frame included. The fonts are
// DejaVu Sans from fonts-dejavu-core, registered from memory.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "split_mix.h"
#include "text_bench_main.h"
#include "ui/paint/bitmap.h"
#include "ui/paint/painter.h"
#include "ui/text/line_cache.h"
#include "ui/text_input/edit_actions.h"
#include "ui/text_input/text_field.h"
#include "ui/window/frame.h"

namespace {

using namespace corvelin::ui;

constexpr int kLines = 20000;

std::string prose(std::uint64_t seed) {
  static const char* const kWords[] = {"the",   "take",  "camera", "cut",    "where", "we",    "record",
                                       "voice", "slide", "then",   "export", "a",     "short", "pause"};
  bench::SplitMix random(seed);
  std::string text;
  for (int line = 0; line < kLines; ++line) {
    const std::size_t length = 30 + random.below(61);
    std::string row;
    while (row.size() < length) {
      if (!row.empty()) row += ' ';
      row += kWords[random.below(std::size(kWords))];
    }
    text += row;
    if (line + 1 < kLines) text += '\n';
  }
  return text;
}

void draw(Frame& frame, const std::shared_ptr<TextField>& field, Painter& painter) {
  AnyElement root = div()
                        .size_full()
                        .padding(8)
                        .text_size(14)
                        .font_family("DejaVu Sans")
                        .child(TextFieldElement(field, [](const FieldStep&, Window&) {}).w_full());
  frame.draw(root, Size<float>{900, 600}, painter, nullptr);
  LineCache::shared().end_frame();
}

void BM_TypeIntoLargeArea(benchmark::State& state) {
  auto field = std::make_shared<TextField>(true, prose(3));
  field->min_rows = 24;
  field->max_rows = 24;
  field->buffer.set_caret(field->buffer.text().size() / 2);
  Bitmap pixels(900, 600);
  Painter painter(pixels.target(), 1);
  Frame frame;
  draw(frame, field, painter);  // the first frame lays every paragraph out
  std::uint64_t typed = 0;
  for (auto _ : state) {
    (void)type_text(typed++ % 7 == 6 ? " " : "e", field->buffer, false);
    field->reveal_caret = true;
    draw(frame, field, painter);
    benchmark::DoNotOptimize(pixels.pixels.data());
  }
  state.counters["lines"] = kLines;
}
BENCHMARK(BM_TypeIntoLargeArea)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return bench::run_text_benchmarks(argc, argv); }
