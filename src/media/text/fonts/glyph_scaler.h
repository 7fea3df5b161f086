#pragma once
// One glyph's outline as an 8-bit coverage mask, through FreeType on the calling thread's own scaling
// context (a library, a bounded cache of faces and a stroker, made on first use and kept for the thread's
// life), so that glyphs can be drawn on several threads at once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct FT_LibraryRec_;

namespace corvelin::text {

struct Font;

// Placement in pixels from the pen on the baseline (top measured upwards) and coverage, rows from the top.
struct GlyphMask {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> coverage;  // width × height
};

// The glyph at the font's size (0 for a size of 0 or below), unhinted, under the font's full axis settings,
// moved right by `subpixel_offset` pixels; filled with the non-zero rule, or with a stroke width stroked
// with round joins, butt caps and miter limit 4. Nothing for a glyph without outline or a face that cannot
// be read.
std::optional<GlyphMask> draw_glyph(const Font& font, std::uint16_t glyph, double subpixel_offset,
                                    std::optional<double> stroke_width);

// The same mask borrowed from the thread's scaling context, rows `pitch` bytes apart: valid until the next
// glyph is drawn on this thread. For drawing loops that blend a mask once and need no copy.
struct GlyphView {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::ptrdiff_t pitch = 0;
  const std::uint8_t* rows = nullptr;  // the top row
};
std::optional<GlyphView> view_glyph(const Font& font, std::uint16_t glyph, double subpixel_offset,
                                    std::optional<double> stroke_width);

namespace scale_context {
// The calling thread's FreeType library.
FT_LibraryRec_* library();
}  // namespace scale_context

}  // namespace corvelin::text
