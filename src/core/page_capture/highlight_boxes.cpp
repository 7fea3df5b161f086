/*
 * Turns the rectangles of text on a page into highlight boxes, and handles the text, crop and
 * colours that go with them. `line_boxes` merges fragments into one box per line, `to_image` moves
 * boxes into image coordinates, and `mark_boxes` or `HighlightPlacement::over` pads them by the
 * same rule. `box_text` and `parse_box` are the two directions of the text form, which `attached`
 * reads from a clip. Nothing here keeps state, so boxes and limits passed together must already
 * share one unit.
 */
#include "core/page_capture/highlight_boxes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/composition/composition_variables.h"
#include "core/json/number_text.h"
#include "core/model/clip.h"
#include "core/numeric/decimal_rounding.h"
#include "core/text/unicode_text.h"

namespace corvelin::page_capture {

namespace {

constexpr std::string_view kKitFallback = "#E34611";

struct NamedColour {
  std::string_view name;
  std::string_view hex;
};

constexpr std::array<NamedColour, 5> kColours = {{
    {"yellow", "#FFE14D"},
    {"green", "#7CEB8B"},
    {"pink", "#FF8AD8"},
    {"blue", "#7CC4FF"},
    {"orange", "#FFB347"},
}};

double bottom(const Rect& r) { return r.y + r.height; }
double right(const Rect& r) { return r.x + r.width; }

Rect bounding(const Rect& a, const Rect& b) {
  const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  return Rect{left, top, std::max(right(a), right(b)) - left, std::max(bottom(a), bottom(b)) - top};
}

// Horizontal and vertical padding around a line box of height h.
struct Padding {
  double x;
  double y;
};
Padding padding_of(double h) { return Padding{0.2 * h, 0.125 * h}; }

const std::string* text_param(const GraphicContent& graphic, const std::string& key) {
  const auto found = graphic.props.find(key);
  return found == graphic.props.end() ? nullptr : found->second.as_string();
}

}  // namespace

// A fragment joins the first line it overlaps by at least half the smaller height. With heights of
// 20, tops at 100 and 108 overlap by 12 and merge into a box 28 high; tops at 100 and 112 overlap
// by 8 and stay apart. Positions that are not finite are dropped first, since a NaN would break
// the ordering the sort needs.
std::vector<Rect> line_boxes(std::span<const Rect> rects) {
  std::vector<Rect> kept;
  for (const Rect& r : rects)
    if (std::isfinite(r.x) && std::isfinite(r.y) && r.width >= 1 && r.height >= 1) kept.push_back(r);
  std::stable_sort(kept.begin(), kept.end(), [](const Rect& a, const Rect& b) {
    const double ca = a.y + a.height / 2, cb = b.y + b.height / 2;
    if (ca != cb) return ca < cb;
    return a.x < b.x;
  });
  std::vector<Rect> lines;
  for (const Rect& r : kept) {
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const Rect& l) {
      const double overlap = std::min(bottom(l), bottom(r)) - std::max(l.y, r.y);
      return overlap >= std::min(l.height, r.height) / 2;
    });
    if (line == lines.end())
      lines.push_back(r);
    else
      *line = bounding(*line, r);
  }
  // A merge can raise the top of a line, so the order by centre used above no longer settles the
  // order of the tops.
  std::stable_sort(lines.begin(), lines.end(), [](const Rect& a, const Rect& b) { return a.y < b.y; });
  return lines;
}

std::optional<Rect> union_of(std::span<const Rect> rects) {
  if (rects.empty()) return std::nullopt;
  constexpr double inf = std::numeric_limits<double>::infinity();
  double left = inf, top = inf, right_edge = -inf, bottom_edge = -inf;
  // fmin and fmax pass over a NaN.
  for (const Rect& r : rects) {
    left = std::fmin(left, r.x);
    top = std::fmin(top, r.y);
    right_edge = std::fmax(right_edge, right(r));
    bottom_edge = std::fmax(bottom_edge, bottom(r));
  }
  return Rect{left, top, right_edge - left, bottom_edge - top};
}

// The origin is in the units of the boxes and is taken off before scaling: x 25.5 with origin 10
// and scale 2 gives 31. Sizes are only scaled.
std::vector<Rect> to_image(std::span<const Rect> boxes, double origin_x, double origin_y, double scale) {
  std::vector<Rect> out;
  out.reserve(boxes.size());
  for (const Rect& b : boxes)
    out.push_back(Rect{rounded_to_decimals((b.x - origin_x) * scale, 2),
                       rounded_to_decimals((b.y - origin_y) * scale, 2), rounded_to_decimals(b.width * scale, 2),
                       rounded_to_decimals(b.height * scale, 2)});
  return out;
}

// A box 40 high gives a marker 50 high and a second value of 0.18 * 50 = 9. The left edge stops at
// 0 and the right edge at `right_limit` when that is positive; the top is not limited and may be
// negative. Boxes without a positive size are skipped, so results need not line up with the input
// by index.
std::vector<MarkBox> mark_boxes(std::span<const Rect> boxes, double right_limit) {
  std::vector<MarkBox> out;
  for (const Rect& b : boxes) {
    if (!(b.width > 0 && b.height > 0)) continue;
    const Padding pad = padding_of(b.height);
    const double left = std::max(b.x - pad.x, 0.0);
    double right_edge = right(b) + pad.x;
    if (right_limit > 0) right_edge = std::min(right_edge, right_limit);
    const Rect marker{left, b.y - pad.y, std::max(right_edge - left, 0.0), b.height + 2 * pad.y};
    out.push_back(MarkBox{marker, std::max(0.18 * marker.height, 1.0)});
  }
  return out;
}

std::optional<HighlightPlacement> HighlightPlacement::over(std::span<const Rect> boxes, double width, double height) {
  std::vector<Rect> padded;
  for (const Rect& b : boxes) {
    if (!(b.width > 0 && b.height > 0)) continue;
    const Padding pad = padding_of(b.height);
    const double left = std::max(b.x - pad.x, 0.0), top = std::max(b.y - pad.y, 0.0);
    const double right_edge = std::min(right(b) + pad.x, width), bottom_edge = std::min(bottom(b) + pad.y, height);
    const Rect box{left, top, std::max(right_edge - left, 0.0), std::max(bottom_edge - top, 0.0)};
    if (box.width >= 1 && box.height >= 1) padded.push_back(box);
  }
  if (padded.empty()) return std::nullopt;

  const Rect bounds = *union_of(padded);
  HighlightPlacement placement;
  placement.frame.x = std::floor(bounds.x);
  placement.frame.y = std::floor(bounds.y);
  // Rounding outwards keeps every padded box inside the frame. A box from 10 to 11 gives a width
  // of 1, which is raised to 2, and its line is then 0.5 wide.
  placement.frame.width = std::max(std::ceil(right(bounds)) - placement.frame.x, 2.0);
  placement.frame.height = std::max(std::ceil(bottom(bounds)) - placement.frame.y, 2.0);
  const Rect& f = placement.frame;
  for (const Rect& box : padded)
    placement.lines.push_back(
        Rect{rounded_to_decimals((box.x - f.x) / f.width, 4), rounded_to_decimals((box.y - f.y) / f.height, 4),
             rounded_to_decimals(box.width / f.width, 4), rounded_to_decimals(box.height / f.height, 4)});
  return placement;
}

std::vector<std::string> HighlightPlacement::line_items() const {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const Rect& line : lines) out.push_back(box_text(line));
  return out;
}

std::string box_text(const Rect& box) {
  return fmt::format("{} {} {} {}", message_number_text(box.x), message_number_text(box.y),
                     message_number_text(box.width), message_number_text(box.height));
}

std::optional<Rect> parse_box(std::string_view text) {
  const std::vector<std::string_view> pieces = split_at_whitespace(text);
  if (pieces.size() != 4) return std::nullopt;
  double values[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<double> value = typed_decimal_to_double(pieces[i]);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    values[i] = *value;
  }
  // x and y may be zero or negative, but a box without a positive size is refused, even though
  // `box_text` would write one.
  if (!(values[2] > 0 && values[3] > 0)) return std::nullopt;
  return Rect{values[0], values[1], values[2], values[3]};
}

std::optional<std::pair<std::string, Rect>> attached(const Clip& clip) {
  const GraphicContent* graphic = clip.content.as_graphic();
  if (!graphic) return std::nullopt;
  // A missing template name differs from both words, so it is turned away here too.
  const std::optional<std::string> template_id = composition::VisualSource::template_name(*graphic);
  if (template_id != "highlight" && template_id != "scrivala/highlight") return std::nullopt;
  const std::string* on = text_param(*graphic, "on");
  const std::string* on_box = text_param(*graphic, "onBox");
  if (!on || !on_box) return std::nullopt;
  const std::string_view page_clip = trim_whitespace_and_newlines(*on);
  const std::optional<Rect> box = parse_box(*on_box);
  if (page_clip.empty() || !box) return std::nullopt;
  return std::pair(std::string(page_clip), *box);
}

// Keeps the full width and cuts top and bottom to reach `ratio`. For 1000 by 3000 at 1.25, 800
// stay visible; bounds at y 500, height 100, put the top at 550 - 400 = 150, giving 0.05 off the
// top and 0.683333 off the bottom. The window is held inside the image, and without bounds it
// starts at the top. An image less than about one unit too tall is not cropped.
std::optional<Crop> framing_crop(const std::optional<Rect>& bounds, double width, double height, double ratio) {
  if (!(width > 0 && height > 0 && ratio > 0)) return std::nullopt;
  const double visible = width / ratio;
  if (visible >= height - 1) return std::nullopt;
  double top = 0;
  if (bounds) top = std::min(std::max(bounds->y + bounds->height / 2 - visible / 2, 0.0), height - visible);
  return Crop{0, rounded_to_decimals(top / height, 6), 0,
              rounded_to_decimals(std::max((height - top - visible) / height, 0.0), 6)};
}

std::optional<std::string> colour_named(std::string_view text) {
  const std::string name = to_lower(trim_whitespace_and_newlines(text));
  if (name.empty() || name == "kit") return std::string("kit");
  for (const NamedColour& colour : kColours)
    if (colour.name == name) return name;
  return std::nullopt;
}

std::string colour_hex(std::string_view colour, const std::optional<std::string>& kit_accent) {
  // An unknown colour becomes "kit", which is not in the table, so the loop finds nothing and the
  // accent decides. A missing or blank accent gives the fallback; other accent text is returned
  // trimmed but not checked to be a colour.
  const std::string name = colour_named(colour).value_or("kit");
  for (const NamedColour& named : kColours)
    if (named.name == name) return std::string(named.hex);
  const std::string_view accent = kit_accent ? trim_whitespace_and_newlines(*kit_accent) : std::string_view();
  return std::string(accent.empty() ? kKitFallback : accent);
}

}  // namespace corvelin::page_capture
