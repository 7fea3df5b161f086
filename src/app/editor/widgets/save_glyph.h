#pragma once
// The top bar's animated save glyph: a spinner while saving, which shrinks and fades while a tick draws
// itself once the save is done, then the tick alone fading out. The phase and its value come from the time
// since the last save each frame; the glyph keeps asking for frames while it shows.

#include <cstdint>
#include <vector>

#include "ui/elements/canvas.h"
#include "ui/style/colour.h"
#include "ui/style/geometry.h"

namespace corvelin::app::editor {

// 0 saving (the value turns the spinner once from 0 to 1), 1 just saved (the value runs 0 to 1 as the
// tick draws), 2 saved (the value is the tick's opacity); any other phase draws nothing.
inline constexpr int kSaving = 0;
inline constexpr int kJustSaved = 1;
inline constexpr int kSaved = 2;

// One polyline of the glyph, stroked 1.6 wide.
struct GlyphStroke {
  std::vector<ui::Point> points;
  std::uint32_t colour = 0;  // 24-bit RGB
  float opacity = 1;

  friend bool operator==(const GlyphStroke&, const GlyphStroke&) = default;
};

inline constexpr float kGlyphStrokeWidth = 1.6f;

// The strokes around `centre`, in paint order. Values outside 0..1 are clamped and a value that is not a
// number counts as 0.
std::vector<GlyphStroke> save_glyph_strokes(int phase, float value, ui::Point centre);

// The glyph painted centred in the canvas's bounds.
ui::Canvas save_glyph(int phase, float value);

}  // namespace corvelin::app::editor
