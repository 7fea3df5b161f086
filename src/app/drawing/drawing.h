#pragma once
// The one seam the timeline, the transcript views and the motion previews draw through: quads with a
// corner radius, a border and a solid, gradient or slash-pattern fill; filled and stroked paths; shaped
// lines of text; icons; images from the image cache; and a stack of clip rectangles. Positions are
// logical pixels of the window, as 64-bit floats; colours are red, green, blue and alpha in 0..1.
//
// Two sides implement it: one over the toolkit's painter and text system (painter_drawing.h), and a
// recorder that keeps every call with its numbers (recorder.h), which the tests compare.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::app::drawing {

struct Colour {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;

  friend bool operator==(const Colour&, const Colour&) = default;
};

// 0xRRGGBB with an alpha.
constexpr Colour hex(std::uint32_t rgb, float alpha = 1.0f) {
  return Colour{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}
constexpr Colour with_alpha(Colour colour, float alpha) {
  colour.a = alpha;
  return colour;
}

struct Pt {
  double x = 0;
  double y = 0;

  friend bool operator==(const Pt&, const Pt&) = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;

  double right() const { return x + w; }
  double bottom() const { return y + h; }

  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Fill {
  enum class Kind : std::uint8_t { none, solid, gradient, slash };
  Kind kind = Kind::none;
  Colour colour;    // solid colour, or the slash pattern's stripes
  float angle = 0;  // gradient direction in degrees: 0 up, 90 right
  Colour from;      // gradient stops at 0 and 1
  Colour to;
  float stripe = 0;  // slash pattern: stripe width and gap along the horizontal
  float gap = 0;

  friend bool operator==(const Fill&, const Fill&) = default;
};

inline Fill solid(Colour colour) {
  Fill fill;
  fill.kind = Fill::Kind::solid;
  fill.colour = colour;
  return fill;
}
inline Fill gradient(float angle, Colour from, Colour to) {
  Fill fill;
  fill.kind = Fill::Kind::gradient;
  fill.angle = angle;
  fill.from = from;
  fill.to = to;
  return fill;
}
inline Fill slash(Colour colour, float stripe, float gap) {
  Fill fill;
  fill.kind = Fill::Kind::slash;
  fill.colour = colour;
  fill.stripe = stripe;
  fill.gap = gap;
  return fill;
}

struct Quad {
  Rect rect;
  Fill fill;
  double radius = 0;  // every corner
  double border = 0;  // every side
  Colour border_colour;
  bool dashed = false;

  friend bool operator==(const Quad&, const Quad&) = default;
};

// A quad filled and, when `border` is above 0, bordered.
inline Quad filled(Rect rect, Fill fill, double radius = 0, double border = 0, Colour border_colour = {},
                   bool dashed = false) {
  Quad quad;
  quad.rect = rect;
  quad.fill = fill;
  quad.radius = radius;
  quad.border = border;
  quad.border_colour = border_colour;
  quad.dashed = dashed;
  return quad;
}
// A rectangle in one colour, with an optional corner radius.
inline Quad box(Rect rect, Colour colour, double radius = 0) { return filled(rect, solid(colour), radius); }
// A border alone.
inline Quad outline(Rect rect, double radius, double border, Colour colour, bool dashed = false) {
  return filled(rect, Fill{}, radius, border, colour, dashed);
}

// What to shape: one line of text in one run, at weight 400; `mono` picks the monospaced family, else the
// window's text family.
struct Label {
  std::shared_ptr<const std::string> text;
  Colour colour;
  bool mono = false;
  float size = 12;

  friend bool operator==(const Label& a, const Label& b) {
    const bool same_text = a.text == b.text || (a.text && b.text && *a.text == *b.text);
    return same_text && a.colour == b.colour && a.mono == b.mono && a.size == b.size;
  }
};

// A shaped line: its width, and the drawing's own handle to it. A line that could not be shaped is not
// `ok` and draws nothing.
struct Line {
  double width = 0;
  std::uint32_t id = 0;
  bool ok = false;
};

class Drawing {
 public:
  virtual ~Drawing() = default;

  virtual void quad(const Quad& quad) = 0;
  // The closed polygon through the points, filled.
  virtual void fill_path(const std::vector<Pt>& points, Colour colour) = 0;
  // The open polyline through the points, `width` wide.
  virtual void stroke_path(const std::vector<Pt>& points, double width, Colour colour) = 0;
  virtual Line shape(const Label& label) = 0;
  // Paints a line shaped by this drawing with the top left of its line box at `at`.
  virtual void text(const Line& line, Pt at, double line_height) = 0;
  virtual void icon(std::string_view path, Rect rect, Colour colour) = 0;
  // The picture file from the image cache into the rectangle, stretched; nothing while it loads or when it
  // failed to load.
  virtual void image(const std::string& path, Rect rect) = 0;
  virtual void push_clip(Rect rect) = 0;
  virtual void pop_clip() = 0;
};

}  // namespace corvelin::app::drawing

namespace corvelin::app::drawing {

// One line of text shaped as every drawn surface shapes it: the text family (or the monospaced one) at
// weight 400, in one colour. A line that fails to shape draws nothing.
inline Line label(Drawing& d, std::shared_ptr<const std::string> text, Colour colour, bool mono, float size) {
  return d.shape(Label{std::move(text), colour, mono, size});
}
inline Line label(Drawing& d, std::string text, Colour colour, bool mono, float size) {
  return d.shape(Label{std::make_shared<const std::string>(std::move(text)), colour, mono, size});
}

}  // namespace corvelin::app::drawing
