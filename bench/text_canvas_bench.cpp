// The text canvas against the work it stands on: a 40-glyph line drawn at 64 px against FreeType loading and
// rendering the same glyphs alone (the difference is our blend), and a composite with a blurred drop shadow
// against the two one-dimensional passes of its kernel over one float plane.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <memory>
#include <string>
#include <vector>

#include "media/text/canvas.h"
#include "media/text/fonts/font.h"
#include "media/text/shadow_blur.h"
#include "media/text/testing/test_fonts.h"
#include "media/text/typeset.h"

using namespace corvelin::text;

namespace {

const std::string kLine = "Narrated videos, drawn on one small canvas";  // 40 glyphs, two of them spaces

struct Line {
  Font font = *Font::from_data(test_fonts::dejavu_sans(), std::nullopt, {}, 64);
  Utf16Text text = Utf16Text::create(kLine);
  Typeset typeset = make();

  Typeset make() {
    const Font* fonts[] = {&font};
    return Typeset::create(text, fonts, std::vector<std::uint8_t>(text.len, 0), std::nullopt);
  }
};

void BM_DrawLine(benchmark::State& state) {
  const auto line = std::make_unique<Line>();
  const Font* fonts[] = {&line->font};
  const std::vector<corvelin::RGBA> colors(line->text.len, corvelin::RGBA{1, 1, 1, 1});
  auto canvas = Canvas::create(1500, 100);
  const auto typeset_line = line->typeset.line(0, line->text.len);
  for (auto _ : state) {
    canvas.draw_line(typeset_line, fonts, colors, std::nullopt, 10, 30);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawLine);

// The floor: FreeType loading each glyph of the line unscaled, scaling it and rendering it to an 8-bit bitmap.
void BM_FreeTypeGlyphsOnly(benchmark::State& state) {
  const auto line = std::make_unique<Line>();
  std::vector<FT_UInt> glyphs;
  for (const auto& cluster : line->typeset.line(0, line->text.len).clusters)
    for (const auto& g : cluster.glyphs) glyphs.push_back(g.id);
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face face = nullptr;
  const auto& data = *line->font.data;
  FT_New_Memory_Face(library, data.data(), FT_Long(data.size()), 0, &face);
  const FT_Fixed scale = FT_Fixed(64.0 / face->units_per_EM * 64 * 65536);
  FT_Matrix matrix{scale, 0, 0, scale};
  for (auto _ : state) {
    for (const FT_UInt id : glyphs) {
      FT_Load_Glyph(face, id, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      FT_Outline_Transform(&face->glyph->outline, &matrix);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeGlyphsOnly);

constexpr std::uint32_t kWide = 1920, kHigh = 300;

void BM_CompositeWithShadow(benchmark::State& state) {
  auto source = Canvas::create(kWide, kHigh);
  source.fill_rounded_rect(100, 60, 1700, 180, {1, 1, 1, 1}, 24);
  auto dest = Canvas::create(kWide, kHigh);
  const Shadow shadow{{0, 0, 0, 0.5}, 4, -6, 12};
  for (auto _ : state) {
    dest.composite(source, shadow);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CompositeWithShadow);

// The floor: the kernel's two passes over one float plane of the same size.
void BM_BlurPassesOnly(benchmark::State& state) {
  const auto kernel = gaussian(6);
  std::vector<float> plane(std::size_t(kWide) * kHigh, 0.5f);
  for (auto _ : state) {
    blur_plane(plane, kWide, kHigh, kernel);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlurPassesOnly);

}  // namespace

BENCHMARK_MAIN();
