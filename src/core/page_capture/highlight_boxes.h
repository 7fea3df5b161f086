#pragma once
// The geometry of a quote's highlight: the page's rectangles for the found text merged into one box per line,
// turned into picture pixels and into the rounded markers a scrolling capture paints, the highlight graphic's
// place over a picture and its text form in a clip's parameters, the crop of a tall picture around the quote,
// and the highlight colours.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/geometry/rect.h"
#include "core/geometry/transform.h"

namespace corvelin {
struct Clip;
}

namespace corvelin::page_capture {

// The rectangles of at least 1 by 1 at finite places, merged into one box per line of text, top to bottom.
std::vector<Rect> line_boxes(std::span<const Rect> rects);
// The smallest rectangle holding them all (NaN coordinates passed over); none for no rectangles.
std::optional<Rect> union_of(std::span<const Rect> rects);
// Page boxes as picture pixels: moved by the origin, scaled, rounded to 2 decimals.
std::vector<Rect> to_image(std::span<const Rect> boxes, double origin_x, double origin_y, double scale);

// A marker a scrolling capture paints over a line of the quote, in page coordinates.
struct MarkBox {
  Rect box;
  double radius = 0;  // corner radius in CSS pixels

  friend bool operator==(const MarkBox&, const MarkBox&) = default;
};

// The padded markers of the boxes with a size, cut at the right limit when it is above 0.
std::vector<MarkBox> mark_boxes(std::span<const Rect> boxes, double right_limit);

// Where a highlight graphic lies over a captured picture.
struct HighlightPlacement {
  std::vector<Rect> lines;  // one per line, as fractions of the frame, rounded to 4 decimals
  Rect frame;               // picture pixels, whole edges, at least 2 by 2

  // The placement over the quote's boxes (picture pixels) on a picture of that size; none when no box is left.
  static std::optional<HighlightPlacement> over(std::span<const Rect> boxes, double width, double height);
  // box_text of every line.
  std::vector<std::string> line_items() const;

  friend bool operator==(const HighlightPlacement&, const HighlightPlacement&) = default;
};

// "x y width height", each number with ".0" on whole numbers ("10.0 20.0 300.0 24.0").
std::string box_text(const Rect& box);
// Four finite numbers between white space, with a width and height above 0.
std::optional<Rect> parse_box(std::string_view text);

// For a highlight graphic placed on a page clip: the page clip's id (its "on" parameter) and the highlight's
// frame on that page's picture (its "onBox" parameter).
std::optional<std::pair<std::string, Rect>> attached(const Clip& clip);

// The crop that makes a picture taller than the canvas's shape fit it, around the quote's bounds (from the top
// without them); none when the picture is not taller by a pixel or more.
std::optional<Crop> framing_crop(const std::optional<Rect>& bounds, double width, double height, double ratio);

// "kit" for the empty text, one of yellow, green, pink, blue, orange (trimmed, any case), or none.
std::optional<std::string> colour_named(std::string_view text);
// The colour's hex text: the kit's trimmed accent (or "#E34611") for "kit" and for a text naming no colour.
std::string colour_hex(std::string_view colour, const std::optional<std::string>& kit_accent);

}  // namespace corvelin::page_capture
