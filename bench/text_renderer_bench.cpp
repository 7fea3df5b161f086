// The text renderer against the canvas work it stands on: a cold 64 px two-line caption with outline and drop
// shadow (faces, shaping, lines, canvases, the drawing and its bytes) against its four line draws and one
// shadowed composite alone; a cached drawing; a stand-in for a highlight state never drawn.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/text/canvas.h"
#include "media/text/testing/test_font_config.h"
#include "media/text/text_renderer.h"
#include "media/text/typeset.h"

using namespace corvelin::text;

namespace {

TextRendererRequest caption() {
  TextRendererRequest r;
  r.text = "The whole team narrates\nfrom one shared script";
  r.font = "DejaVu Sans";
  r.size = 64;
  r.weight = 600;
  r.color = {1, 1, 1, 1};
  r.stroke_color = std::vector<double>{0, 0, 0, 1};
  r.stroke_width = 3;
  r.shadow = true;
  r.max_width = 1600;
  r.highlight_color = {1, 0.8, 0, 1};
  return r;
}

void BM_ColdCaption(benchmark::State& state) {
  const auto request = caption();
  for (auto _ : state) {
    auto drawing = TextRenderer::lay_out(request, true);
    if (!drawing) state.SkipWithError("no drawing");
    benchmark::DoNotOptimize(drawing);
  }
}
BENCHMARK(BM_ColdCaption)->Unit(benchmark::kMicrosecond);

// The floor: the same two lines drawn with their outline and fill, and the shadowed composite, on canvases of
// the drawing's size made beforehand.
void BM_CanvasCallsOnly(benchmark::State& state) {
  const auto request = caption();
  const auto measure = TextRenderer::lay_out(request, false);
  const auto font = make_font(request.font, request.size, request.weight);
  if (!measure || !font) {
    state.SkipWithError("no face");
    return;
  }
  const auto text = Utf16Text::create(request.text);
  const Font* fonts[] = {&*font};
  const auto typeset = Typeset::create(text, fonts, std::vector<std::uint8_t>(text.len, 0), std::nullopt);
  const std::size_t split = *text.first_newline + 1;
  const TypesetLine lines[] = {typeset.line(0, split), typeset.line(split, text.len)};
  const std::vector<corvelin::RGBA> fills(text.len, {1, 1, 1, 1}), strokes(text.len, {0, 0, 0, 1});
  auto canvas = Canvas::create(measure->width, measure->height);
  auto result = Canvas::create(measure->width, measure->height);
  const Shadow shadow{{0, 0, 0, 0.6}, 0, -0.04 * 64, 0.12 * 64};
  for (auto _ : state) {
    double y = measure->height - 40.0;
    for (const auto& line : lines) {
      canvas.draw_line(line, fonts, strokes, 6, 30, y);
      canvas.draw_line(line, fonts, fills, std::nullopt, 30, y);
      y -= 75;
    }
    result.composite(canvas, shadow);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CanvasCallsOnly)->Unit(benchmark::kMicrosecond);

void BM_CachedImage(benchmark::State& state) {
  TextRenderer renderer;
  const auto request = caption();
  if (!renderer.image(request)) state.SkipWithError("no drawing");
  for (auto _ : state) benchmark::DoNotOptimize(renderer.image(request));
}
BENCHMARK(BM_CachedImage);

// Each iteration asks for a highlight state not drawn before: one measure serves them all, nothing is drawn.
void BM_StandInNewHighlight(benchmark::State& state) {
  TextRenderer renderer;
  auto request = caption();
  if (!renderer.stand_in(request)) state.SkipWithError("no measure");
  std::size_t start = 0;
  for (auto _ : state) {
    request.highlight = Utf16Range{start++, 3};
    benchmark::DoNotOptimize(renderer.stand_in(request));
  }
}
BENCHMARK(BM_StandInNewHighlight);

}  // namespace

int main(int argc, char** argv) {
  test_fonts::use_test_font_config();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
