/*
 * Turns measurements of a rendered template into boxes that can be clicked, each tied to the field
 * or list item it shows. `selectors` lists what to measure, `from_measure` maps the results back
 * through that same list, and `hit` finds the box under a point. Boxes are kept in composition
 * pixels, so they stay valid at any drawn size.
 */
#include "app/graphics_mode/template_boxes.h"

#include "core/graphic_templates/graphic_template.h"

namespace corvelin::app::graphics_mode {
namespace {

using graphic_templates::FieldKind;

constexpr std::size_t kTargets = 256;  // fields, and items of a list, that can be typed into
constexpr double kSlop = 6;            // composition pixels around every box

}  // namespace

std::vector<std::pair<std::uint8_t, std::string>> selectors(
    const std::vector<graphic_templates::TemplateField>& fields) {
  std::vector<std::pair<std::uint8_t, std::string>> out;
  for (std::size_t i = 0; i < fields.size() && i < kTargets; ++i) {
    // Fields without a box are skipped, so a position in the result is not a field index: with
    // boxes on fields 0 and 2, position 1 stands for field 2. The cap of 256 keeps the index
    // within eight bits.
    if (fields[i].box) out.emplace_back(static_cast<std::uint8_t>(i), *fields[i].box);
  }
  return out;
}

TemplateBoxes TemplateBoxes::from_measure(const graphic_templates::GraphicTemplate& graphic,
                                          const std::vector<Measurement>& measurements, double width, double height) {
  // Must be the same list that was measured, since `m.selector` is a position in it.
  const auto wanted = selectors(graphic.fields);
  TemplateBoxes out;
  out.width = width;
  out.height = height;
  for (const Measurement& m : measurements) {
    if (m.selector >= wanted.size()) continue;
    const std::uint8_t field = wanted[m.selector].first;
    if (field >= graphic.fields.size()) continue;
    std::optional<TextTarget> target;
    if (graphic.fields[field].kind == FieldKind::list) {
      // In a list each match is one item; for other fields only the first match counts.
      if (m.match < kTargets) target = TextTarget::item(field, static_cast<std::uint8_t>(m.match));
    } else if (m.match == 0) {
      target = TextTarget::field(field);
    }
    // NaN fails both comparisons and is left out with the empty boxes.
    if (!target || !(m.width > 0) || !(m.height > 0)) continue;
    out.boxes.push_back(FieldBox{m.x, m.y, m.width, m.height, *target});
  }
  return out;
}

std::optional<FieldBox> TemplateBoxes::hit(const Rect& drawn, double x, double y) const {
  if (!(drawn.width > 0) || !(drawn.height > 0) || boxes.empty()) return std::nullopt;
  // Scales from drawn to composition pixels: in a 1920 wide composition drawn 960 wide, 100 pixels
  // from the left edge becomes 200.
  const double px = width * (x - drawn.x) / drawn.width;
  const double py = (y - drawn.y) / drawn.height * height;
  const FieldBox* best = nullptr;
  for (const FieldBox& b : boxes) {
    const bool inside =
        b.x - kSlop <= px && px <= b.x + b.width + kSlop && b.y - kSlop <= py && py <= b.y + b.height + kSlop;
    // Where boxes overlap, the smallest wins, so a small field inside a larger one can still be
    // reached. Equal areas keep the earlier box.
    if (inside && (!best || b.width * b.height < best->width * best->height)) best = &b;
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace corvelin::app::graphics_mode
