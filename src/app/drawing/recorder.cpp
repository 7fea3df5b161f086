/*
 * Stores each drawing call as a value in order, so tests can compare them or replay them onto
 * another drawing. shape() adds to a separate list of lines, and text() copies the label and width
 * from there into its call, so a recorded text does not depend on that list afterwards. Shaping
 * alone records no call.
 */
#include "app/drawing/recorder.h"

#include <utility>

namespace corvelin::app::drawing {

// Stands in for real shaping with 0.6 of the size per character, so "0:00" at size 10 is 4 * 0.6 *
// 10 = 24 wide.
double recorded_width(const std::string& text, float size) {
  std::size_t characters = 0;
  for (const char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts a character of several
    // bytes once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  }
  return static_cast<double>(characters) * 0.6 * static_cast<double>(size);
}

void Recorder::quad(const Quad& quad) { calls_.emplace_back(quad); }

void Recorder::fill_path(const std::vector<Pt>& points, Colour colour) {
  calls_.emplace_back(PathCall{points, colour, 0, false});
}

void Recorder::stroke_path(const std::vector<Pt>& points, double width, Colour colour) {
  calls_.emplace_back(PathCall{points, colour, width, true});
}

Line Recorder::shape(const Label& label) {
  std::optional<double> width;
  // A measure function, when set, takes precedence and may return no width, which makes the line
  // fail to shape. Without one, only null text fails.
  if (measure_) {
    width = measure_(label);
  } else if (label.text) {
    width = recorded_width(*label.text, label.size);
  }
  if (!width) return Line{};
  lines_.emplace_back(label, *width);
  return Line{*width, static_cast<std::uint32_t>(lines_.size() - 1), true};
}

void Recorder::text(const Line& line, Pt at, double line_height) {
  if (!line.ok || line.id >= lines_.size()) return;
  const auto& [label, width] = lines_[line.id];
  calls_.emplace_back(TextCall{label, width, at, line_height});
}

void Recorder::icon(std::string_view path, Rect rect, Colour colour) {
  calls_.emplace_back(IconCall{std::string(path), rect, colour});
}

void Recorder::image(const std::string& path, Rect rect) { calls_.emplace_back(ImageCall{path, rect}); }

void Recorder::push_clip(Rect rect) {
  // Goes up with a push and down with a pop, so it is back at 0 when the clips are paired.
  ++depth_;
  calls_.emplace_back(ClipCall{rect});
}

void Recorder::pop_clip() {
  --depth_;
  calls_.emplace_back(PopCall{});
}

// Lines shaped before this must not be used again: their indices are now out of range or will
// point at newer lines.
void Recorder::clear() {
  calls_.clear();
  lines_.clear();
  depth_ = 0;
}

std::vector<std::string> Recorder::texts() const {
  std::vector<std::string> out;
  // Null text, which a measure function may accept, is listed as an empty string so that entries
  // still match the text calls.
  for (const TextCall& call : all<TextCall>()) out.push_back(call.label.text ? *call.label.text : std::string());
  return out;
}

void Recorder::replay(Drawing& target) const {
  for (const Call& call : calls_) {
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, Quad>) {
            target.quad(c);
          } else if constexpr (std::is_same_v<T, PathCall>) {
            if (c.stroke) {
              target.stroke_path(c.points, c.width, c.colour);
            } else {
              target.fill_path(c.points, c.colour);
            }
          } else if constexpr (std::is_same_v<T, TextCall>) {
            // The label is shaped again because a handle belongs to the drawing that made it. The
            // target therefore uses its own width, not the recorded one.
            target.text(target.shape(c.label), c.at, c.line_height);
          } else if constexpr (std::is_same_v<T, IconCall>) {
            target.icon(c.path, c.rect, c.colour);
          } else if constexpr (std::is_same_v<T, ImageCall>) {
            target.image(c.path, c.rect);
          } else if constexpr (std::is_same_v<T, ClipCall>) {
            target.push_clip(c.rect);
          } else {
            target.pop_clip();
          }
        },
        call);
  }
}

}  // namespace corvelin::app::drawing
