#pragma once
// Where a graphic's text fields lie in its composition, from the web renderer's measurements of the
// elements each field's selector picks, and which field lies under a point of the drawn graphic.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/graphics_mode/text_target.h"
#include "core/geometry/rect.h"

namespace corvelin::graphic_templates {
struct GraphicTemplate;
struct TemplateField;
}  // namespace corvelin::graphic_templates

namespace corvelin::app::graphics_mode {

// The fields (of the first 256) that name the element showing them, with their index and selector, in
// field order; a measurement refers to a selector by its place in this list.
std::vector<std::pair<std::uint8_t, std::string>> selectors(
    const std::vector<graphic_templates::TemplateField>& fields);

// One element the renderer found: the selector's place in `selectors`, which of its matches (0 for the
// first), and its box in composition pixels.
struct Measurement {
  std::size_t selector = 0;
  std::size_t match = 0;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const Measurement&, const Measurement&) = default;
};

struct FieldBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  TextTarget target;

  friend bool operator==(const FieldBox&, const FieldBox&) = default;
};

struct TemplateBoxes {
  std::vector<FieldBox> boxes;  // in measurement order
  double width = 0;             // the composition's measured size, pixels
  double height = 0;

  // A list field gives one item box per match (the first 256); any other field only its first match.
  // Measurements naming no selector or field, and empty boxes, are left out.
  static TemplateBoxes from_measure(const graphic_templates::GraphicTemplate& graphic,
                                    const std::vector<Measurement>& measurements, double width, double height);

  // The smallest box (the earliest of equal ones) within 6 composition pixels of the point; `drawn` is
  // where the graphic is drawn, in the point's coordinates.
  std::optional<FieldBox> hit(const Rect& drawn, double x, double y) const;

  friend bool operator==(const TemplateBoxes&, const TemplateBoxes&) = default;
};

}  // namespace corvelin::app::graphics_mode
