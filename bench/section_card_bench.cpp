// Section card layout against the shaping it stands on: a 1,920 × 1,080 card whose 120-character title wraps
// into two balanced lines, laid out whole, against typesetting its texts once (the title paragraph, each of its
// lines and the head, subtitle and progress texts). The balanced search costs greedy passes, never shaping.
// Section card frames: one in the middle of the entrance with its text layer cached, against filling a
// full-frame canvas with the background and converting it (target: at most 3 times that), and a picture of a
// card at rest found in the cache (target: under 5 µs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/section_card/section_card_motion.h"
#include "core/section_card/section_card_props.h"
#include "core/text/unicode_text.h"
#include "media/render/section_card/section_card_layout.h"
#include "media/render/section_card/section_card_renderer.h"
#include "media/text/canvas.h"
#include "media/text/card_fonts.h"
#include "media/text/testing/test_font_config.h"
#include "media/text/text_renderer.h"

using namespace corvelin;
using section_card::SectionCardLayout;

namespace {

constexpr double kWidth = 1920, kHeight = 1080, kU = kWidth / 100;

SectionCardProps props() {
  auto p = SectionCardProps::defaults();
  p.title = "How a rough recording of one long afternoon becomes a narrated video that the whole team can share";
  p.title += " at once, in one sitting";  // 120 characters
  p.subtitle = "From the first take to the export";
  p.number = "03";
  p.kicker = "Chapter";
  p.total = 5;
  return p;
}

void BM_LayoutCreate(benchmark::State& state) {
  const auto p = props();
  for (auto _ : state) benchmark::DoNotOptimize(SectionCardLayout::create(p, kWidth, kHeight));
  const auto layout = SectionCardLayout::create(p, kWidth, kHeight);
  state.counters["title_lines"] = double(std::count_if(layout.texts.begin(), layout.texts.end(), [](const auto& t) {
    return t.kind == section_card::SectionCardTextKind::title;
  }));
}
BENCHMARK(BM_LayoutCreate)->Unit(benchmark::kMicrosecond);

// The floor: every text of the card typeset once with the faces the layout uses.
void BM_TypesetTextsOnce(benchmark::State& state) {
  const auto p = props();
  const auto layout = SectionCardLayout::create(p, kWidth, kHeight);
  const auto title_font = *text::card_fonts::title(9.4 * kU);
  std::vector<std::pair<std::string, text::Font>> texts{{to_upper(p.title), title_font}};
  for (const auto& t : layout.texts) texts.emplace_back(t.text, t.line.font);
  for (auto _ : state) {
    for (const auto& [s, font] : texts) {
      const auto units = text::Utf16Text::create(s);
      benchmark::DoNotOptimize(SectionCardLayout::typeset(units, font, 0.01 * font.size));
    }
  }
}
BENCHMARK(BM_TypesetTextsOnce)->Unit(benchmark::kMicrosecond);

constexpr double kCardLength = 6;
constexpr double kMidEntrance = 0.6;  // wipe and bands in flight, the text coming in

void BM_DrawMidEntranceLayerCached(benchmark::State& state) {
  section_card::SectionCardRenderer renderer;
  const auto p = props();
  const auto motion = SectionCardMotion::create(kCardLength, kHeight / kWidth);
  renderer.draw(p, motion, kWidth, kHeight, kMidEntrance);
  for (auto _ : state) benchmark::DoNotOptimize(renderer.draw(p, motion, kWidth, kHeight, kMidEntrance));
  state.counters["content_progress"] = motion.content_progress(kMidEntrance);
}
BENCHMARK(BM_DrawMidEntranceLayerCached)->Unit(benchmark::kMillisecond);

// The floor: the background over the whole frame, then the bytes.
void BM_BackgroundFillAndConvert(benchmark::State& state) {
  const auto colour = props().colors.background;
  for (auto _ : state) {
    auto canvas = text::Canvas::create(std::uint32_t(kWidth), std::uint32_t(kHeight));
    float* px = canvas.pixels.data();
    for (std::size_t i = 0; i < canvas.pixels.size(); i += 4) {
      px[i] = float(colour.r * colour.a);
      px[i + 1] = float(colour.g * colour.a);
      px[i + 2] = float(colour.b * colour.a);
      px[i + 3] = float(colour.a);
    }
    benchmark::DoNotOptimize(canvas.make_image());
  }
}
BENCHMARK(BM_BackgroundFillAndConvert)->Unit(benchmark::kMillisecond);

void BM_ImageAtRestHit(benchmark::State& state) {
  section_card::SectionCardRenderer renderer;
  const auto p = props();
  renderer.image(p, kWidth, kHeight, 3, kCardLength);
  for (auto _ : state) benchmark::DoNotOptimize(renderer.image(p, kWidth, kHeight, 3, kCardLength));
}
BENCHMARK(BM_ImageAtRestHit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  text::test_fonts::use_test_font_config();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
