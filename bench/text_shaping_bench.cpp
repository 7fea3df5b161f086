// Typesetting a paragraph against the shaper and the line-break pass it is built on, and greedy breaking of the
// typeset paragraph.
#include <benchmark/benchmark.h>
#include <hb.h>
#include <unicode/ubrk.h>

#include <memory>
#include <string>
#include <vector>

#include "media/text/fonts/font.h"
#include "media/text/testing/test_fonts.h"
#include "media/text/typeset.h"

using namespace corvelin::text;

namespace {

using test_fonts::dejavu_sans;

// Stepping through the ten words by 7, which shares no factor with 10, visits every word before
// repeating: indices 0, 7, 4, 1, 8, 5, 2, 9, 6, 3. The same text comes out on each call, so all
// the benchmarks here work on equal input.
std::string paragraph() {
  const std::string words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dogs,", "narrated", "video"};
  std::string out;
  for (std::size_t i = 0; out.size() < 2000; ++i) {
    out += words[(i * 7) % 10];
    out += ' ';
  }
  // One round of words and spaces is 57 bytes, so 35 rounds give 1995; "the " and "dogs, " take it
  // to 2005, and the cut leaves exactly 2000, ending in "the d". The text is ASCII, so no
  // character can be split.
  out.resize(2000);
  return out;
}

void BM_TypesetParagraph(benchmark::State& state) {
  const auto font = *Font::from_data(dejavu_sans(), std::nullopt, {}, 24);
  const std::string source = paragraph();
  const auto text = Utf16Text::create(source);
  const Font* fonts[] = {&font};
  const std::vector<std::uint8_t> font_of_unit(text.len, 0);
  // Only typesetting is timed; the font, the UTF-16 text and the font indices are ready
  // beforehand.
  for (auto _ : state) benchmark::DoNotOptimize(Typeset::create(text, fonts, font_of_unit, std::nullopt));
}
BENCHMARK(BM_TypesetParagraph);

// The floor: HarfBuzz shaping the same paragraph once and one ICU line-break pass over it.
void BM_ShapeAndBreakPassOnly(benchmark::State& state) {
  // The blob borrows these bytes without copying them and has no destroy callback, so data must
  // outlive it.
  const auto data = dejavu_sans();
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data->data()), unsigned(data->size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_buffer_t* buffer = hb_buffer_create();
  const std::string source = paragraph();
  // ICU does not copy the text given to ubrk_setText, so the units need a named string that lives
  // until the iterator is closed.
  const std::u16string units = Utf16Text::create(source).units();
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* line = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
  for (auto _ : state) {
    // Clearing also resets direction and script, which is why both are set again on every pass
    // before shaping.
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, source.data(), int(source.size()), 0, int(source.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_shape(font, buffer, nullptr, 0);
    ubrk_setText(line, units.data(), std::int32_t(units.size()), &status);
    std::int32_t count = 0;
    // The sum is of rule status values, not a number of breaks; it only gives the pass a result to
    // keep.
    for (std::int32_t b = ubrk_first(line); b != UBRK_DONE; b = ubrk_next(line)) count += ubrk_getRuleStatus(line);
    benchmark::DoNotOptimize(count);
  }
  ubrk_close(line);
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}
BENCHMARK(BM_ShapeAndBreakPassOnly);

void BM_GreedyBreaking(benchmark::State& state) {
  const auto font = *Font::from_data(dejavu_sans(), std::nullopt, {}, 24);
  const std::string source = paragraph();
  const auto text = Utf16Text::create(source);
  const Font* fonts[] = {&font};
  const std::vector<std::uint8_t> font_of_unit(text.len, 0);
  const auto typeset = Typeset::create(text, fonts, font_of_unit, std::nullopt);
  for (auto _ : state) {
    std::size_t lines = 0;
    // Each line starts where the last one ended, so n must be at least 1 or the loop would never
    // finish.
    for (std::size_t start = 0; start < text.len; ++lines) {
      const std::size_t n = typeset.suggest_line_break(start, 600);
      benchmark::DoNotOptimize(typeset.line(start, start + n));
      start += n;
    }
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_GreedyBreaking);

// A second font on a buffer already hashed: the identity reuses the digest.
void BM_IdentityOfASecondFont(benchmark::State& state) {
  (void)Font::from_data(dejavu_sans(), std::nullopt, {}, 12)->identity();
  // The size 12 font was a temporary and is already gone, so a digest reused here cannot live
  // inside that Font object.
  const auto font = *Font::from_data(dejavu_sans(), std::nullopt, {}, 30);
  for (auto _ : state) benchmark::DoNotOptimize(font.identity());
}
BENCHMARK(BM_IdentityOfASecondFont);

}  // namespace

BENCHMARK_MAIN();
