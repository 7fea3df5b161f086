#pragma once
// Inside the text module only: the Qt layout behind shaped lines.
//
// Text is laid out at one size, kLayoutPixels, whatever size it is shown at, and positions are scaled:
// without hinting a font's metrics scale linearly, and Qt rounds font sizes to whole pixels when it
// loads a face, which would turn 12.5 px text into 13 px text.

#include <QRawFont>
#include <QString>
#include <QTextLayout>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/paint/pixel_target.h"

namespace corvelin::ui::detail {

inline constexpr int kLayoutPixels = 64;

// One laid-out paragraph, shared by its lines.
struct QtParagraph {
  std::string text;  // valid UTF-8
  QString utf16;
  std::unique_ptr<QTextLayout> layout;
  float scale = 0;  // logical pixels per layout pixel
};

struct GlyphMask;  // text/glyph_cache.cpp

// Where a line's glyphs went the last time it was drawn, relative to the whole device pixel its origin
// fell in: drawing it again at the same scale and the same fraction of a pixel needs no look-ups.
struct GlyphPlacement {
  struct Glyph {
    const GlyphMask* mask = nullptr;
    int x = 0;
    int y = 0;
  };
  std::uint64_t generation = 0;  // of the glyph cache; 0: never placed
  std::uint32_t scale = 0;       // the bits of the scale
  std::uint32_t fraction = 0;    // and of the origin's fraction of a device pixel
  std::vector<Glyph> glyphs;
  PixelRect ink;  // what the glyphs' masks reach, from the same origin
};

// A place the caret can stand in a line: between two characters (or clusters), by byte offset.
struct Caret {
  std::size_t index = 0;
  float x = 0;  // logical pixels from the line's origin
};

struct QtLine {
  std::shared_ptr<const QtParagraph> paragraph;
  int index = 0;  // of the line in the paragraph's layout
  std::uint64_t system = 0;
  std::vector<QRawFont> fonts;       // one per run of the line, at kLayoutPixels
  mutable GlyphPlacement placement;  // guarded by the glyph cache's lock
  mutable std::once_flag carets_made;
  mutable std::vector<Caret> carets;  // in text order, made on first use
};

}  // namespace corvelin::ui::detail
