#pragma once
// The text system: the fonts the application registers from memory and those installed on the system,
// font requests resolved to ids, metric and glyph questions, and lines of text laid out with runs of
// fonts. It stands on Qt's font database (fontconfig, FreeType and HarfBuzz beneath it).
//
// Every distinct face Qt picks gets one id for the life of the text system, so requests whose weights
// land on one face share an id; faces Qt falls back to while laying out text (for characters the
// requested one lacks) get ids of their own as they are first seen. Glyphs are drawn in grayscale
// without hinting, whatever the desktop's settings.
//
// One lock guards it all, so it may be asked from any thread; lines paint on the thread that draws.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "ui/style/geometry.h"
#include "ui/text/font.h"
#include "ui/text/shaped_line.h"

namespace corvelin::ui {

class TextSystem {
 public:
  // The application's text system. It is never destroyed, as Qt's font database is not.
  static TextSystem& shared();

  TextSystem();
  ~TextSystem();
  TextSystem(const TextSystem&) = delete;
  TextSystem& operator=(const TextSystem&) = delete;

  // Registers the font files, all or none: when one cannot be read, those added before it are taken
  // out again and the call fails with "Could not load an embedded font.".
  Result<void, std::string> add_fonts(std::span<const FontFile> files);

  // How many font files `add_fonts` has registered so far: a point to go back to with `remove_fonts_after`.
  std::size_t fonts_added() const;
  // Takes out again the fonts registered after the first `kept`, so that requests (and the faces text falls back
  // to) resolve as they did before those were added; the ids given out stay valid. False when there were none.
  bool remove_fonts_after(std::size_t kept);

  // Every family that requests can name, registered or installed.
  std::vector<std::string> all_font_families() const;

  // The face Qt picks for the request: the family when it has one near the weight and style, else the
  // first of the request's fallbacks that it finds, else the system's own choice (an unknown family
  // falls back, it does not fail). Features take part in telling requests apart but are not applied.
  // Fails only when the system has no font at all.
  Result<FontId, std::string> font_id(const FontRequest& request);

  // The face's family name, as the font names it; empty for an id the system did not give.
  std::string family_name(FontId id) const;
  FontMetrics metrics(FontId id) const;
  // A glyph's bounding box and advance in font units (y growing upwards).
  Result<Bounds, std::string> typographic_bounds(FontId id, GlyphId glyph) const;
  Result<Point, std::string> advance(FontId id, GlyphId glyph) const;
  // The face's glyph for the character; none when it has none.
  std::optional<GlyphId> glyph_for_char(FontId id, char32_t character) const;

  // Lays the text out on one line at the size (logical pixels) with the runs, which follow one another
  // from its start; text past the runs takes the last run's font. Invalid UTF-8 is replaced first.
  // Empty text is a line of width 0 and the first font's height.
  ShapedLine layout_line(std::string_view text, float font_size, std::span<const FontRun> runs);

  // The same text broken into lines no wider than `width` where it can be: between words, or inside a
  // word that alone is wider. Line breaks in the text ("\n") always end a line, and with an infinite
  // width only they do. With `words_only`, lines break between words only and a long word stays whole
  // (what the narrowest layout can do).
  std::vector<ShapedLine> wrap_lines(std::string_view text, float font_size, std::span<const FontRun> runs, float width,
                                     bool words_only = false);

  // Tells apart the lines of different text systems in shared caches.
  std::uint64_t serial() const { return serial_; }

 private:
  struct State;
  friend struct TextSystemInternals;

  std::vector<ShapedLine> lay_out(std::string_view text, float font_size, std::span<const FontRun> runs,
                                  std::optional<float> width, bool words_only);

  std::unique_ptr<State> state_;
  std::uint64_t serial_;
};

}  // namespace corvelin::ui
