#pragma once
// Vector icons: SVG files from the asset source, drawn in the text colour. Each picture is rasterised
// once per size in device pixels into a mask of how much of each pixel it covers (its own colours are
// ignored), kept by path and size, and tinted when painted. A path the source does not have, or bytes
// that are no SVG, draw nothing and are logged once per path.
//
//   svg("icons/plus.svg").size(16).flex_none().text_colour(rgb(0xA1A1A1))

#include <string>
#include <string_view>

#include "ui/elements/styled_element.h"

namespace corvelin::ui {

// Draws the icon over the bounds in the colour; false when there is nothing to draw.
bool paint_icon(Painter& painter, std::string_view path, const Bounds& bounds, Hsla colour);

// Forgets every mask made: for tests, and when the application's assets change.
void clear_icon_cache();

// An icon filling its content box. It has no size of its own: give it one.
class Svg final : public StyledElement<Svg> {
 public:
  explicit Svg(std::string path) : path_(std::move(path)) {}

  NodeId request_layout(ElementContext& cx, NodeId parent) override;
  void prepaint(PrepaintContext& cx) override;
  void paint(PaintContext& cx) override;

 private:
  std::string path_;
  Hsla colour_;
};

inline Svg svg(std::string path) { return Svg(std::move(path)); }

}  // namespace corvelin::ui
