#pragma once
// The drawing seam over the toolkit: quads, paths and clips onto a painter, text through the shared text
// system and its line cache, icons from the asset source, pictures from the shared image cache (a window
// given draws again when one arrives; without one a picture is decoded at once).
//
// Huge zooms put shapes millions of pixels off the canvas. Before anything reaches the painter it is cut
// to the canvas plus 16 px (a slash pattern by whole repeats, so its stripes stay where they were), and a
// call with a number that is not finite is skipped.

#include <cstdint>
#include <string>
#include <vector>

#include "app/drawing/drawing.h"
#include "ui/text/font.h"
#include "ui/text/shaped_line.h"

namespace corvelin::ui {
class Painter;
class Window;
}  // namespace corvelin::ui

namespace corvelin::app::drawing {

class PainterDrawing final : public Drawing {
 public:
  // `canvas` is the area drawn in, window coordinates; `family` the text family, `mono` the monospaced one.
  PainterDrawing(ui::Painter& painter, ui::Window* window, Rect canvas, std::string family, std::string mono);

  void quad(const Quad& quad) override;
  void fill_path(const std::vector<Pt>& points, Colour colour) override;
  void stroke_path(const std::vector<Pt>& points, double width, Colour colour) override;
  Line shape(const Label& label) override;
  void text(const Line& line, Pt at, double line_height) override;
  void icon(std::string_view path, Rect rect, Colour colour) override;
  void image(const std::string& path, Rect rect) override;
  void push_clip(Rect rect) override;
  void pop_clip() override;

 private:
  struct Shaped {
    ui::ShapedLine line;
    Colour colour;
  };
  bool font_of(bool mono, ui::FontId& id);

  ui::Painter& painter_;
  ui::Window* window_;
  Rect limit_;
  std::string family_;
  std::string mono_;
  bool have_family_ = false;
  bool have_mono_ = false;
  ui::FontId family_id_;
  ui::FontId mono_id_;
  std::vector<Shaped> lines_;
};

}  // namespace corvelin::app::drawing
