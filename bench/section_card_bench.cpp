// Section card layout against the shaping it stands on: a 1,920 × 1,080 card whose 120-character title wraps
// into two balanced lines, laid out whole, against typesetting its texts once (the title paragraph, each of its
// lines and the head, subtitle and progress texts). The balanced search costs greedy passes, never shaping.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/graphics/section_card/section_card_props.h"
#include "core/text/unicode_text.h"
#include "media/section_card/section_card_layout.h"
#include "media/text/card_fonts.h"
#include "media/text/test_font_config.h"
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

}  // namespace

int main(int argc, char** argv) {
  text::test_fonts::use_test_font_config();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
