// Font bytes from projects and kits: arbitrary bytes as a font file, shaped and rasterised, filled and stroked at
// fuzzed offsets, and arbitrary text and widths through shaping and line breaking with a real face.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/text/fonts/font.h"
#include "media/text/fonts/glyph_scaler.h"
#include "media/text/testing/test_fonts.h"
#include "media/text/typeset.h"

using namespace corvelin::text;

namespace {

using test_fonts::dejavu_sans;

// Walks the text in UTF-16 units, each suggested break giving the length of one line and the start
// of the next.
void typeset_and_break(const Font& font, const std::string& source, double width) {
  const auto text = Utf16Text::create(source);
  const Font* fonts[] = {&font};
  std::vector<std::uint8_t> font_of_unit(text.len, 0);
  // The last argument is unset for widths above 50 and 0.0 otherwise, so both forms run.
  const auto typeset = Typeset::create(text, fonts, font_of_unit, width > 50 ? std::optional<double>() : 0.0);
  for (std::size_t start = 0; start < text.len;) {
    const std::size_t n = typeset.suggest_line_break(start, width);
    (void)typeset.line(start, start + n);
    // A zero count would leave start unmoved and loop forever.
    if (n == 0) break;
    start += n;
  }
}

}  // namespace

// Bit 0 of the first byte picks the branch: set, the rest is a font file; clear, it is text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    const auto shared = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    const auto font = Font::from_data(shared, (data[0] & 2) ? std::optional<std::string_view>("A-B") : std::nullopt,
                                      {{0x77676874, 700}}, 12);
    if (!font) return 0;
    (void)font->metrics();
    (void)font->tracking();
    (void)font->identity();
    // The top four bits give sixteenths: 0x53 gives 5/16 = 0.3125, and its upper six bits make the
    // second draw's last argument 20.
    const double offset = (data[0] >> 4) / 16.0;
    for (std::uint16_t glyph = 0; glyph < 4; ++glyph) {
      (void)draw_glyph(*font, glyph, offset, std::nullopt);
      (void)draw_glyph(*font, glyph, offset, double(data[0] >> 2));
    }
    typeset_and_break(*font, "Ab c\n\xF0\x9F\x98\x80 d", 20);
  } else {
    // Bit 0 is clear here, so widths are even, from 0 to 254.
    const auto font = Font::from_data(dejavu_sans(), std::nullopt, {}, 12);
    if (font) typeset_and_break(*font, bytes, double(data[0]));
  }
  return 0;
}
