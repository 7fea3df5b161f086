#pragma once
// Inside the text module: glyphs drawn from coverage masks that Qt rasterises once per glyph, device
// size and quarter-pixel horizontal offset, and that the painter's own spans then blend; asking Qt to
// draw every glyph of every frame costs several times as much. Colour glyphs (emoji) keep their colours.

#include "ui/style/colour.h"
#include "ui/style/geometry.h"
#include "ui/text/shaped_line.h"

namespace corvelin::ui {

class Painter;

namespace detail {

// Draws the line's glyphs in the colour with its baseline's start at `baseline` (logical pixels).
void draw_glyphs(Painter& painter, const ShapedLineData& line, Point baseline, Hsla colour);

// Drops every glyph kept, with the fonts it was drawn from: for when fonts are taken out of Qt's database.
void forget_glyphs();

}  // namespace detail
}  // namespace corvelin::ui
