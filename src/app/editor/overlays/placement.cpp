/*
 * Looks up a control's recorded bounds by id and does the popover arithmetic on them. The
 * functions that take marks go through bounds_of, so a missing mark becomes an empty optional that
 * the caller turns into its own fallback. No state is kept here: a result depends on the arguments
 * alone.
 */
#include "app/editor/overlays/placement.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace corvelin::app::editor::placement {
namespace {

std::optional<ui::Bounds> bounds_of(const drive::NamedMarks& marks, std::string_view id) {
  const auto found = marks.find(std::string(id));
  if (found == marks.end()) return std::nullopt;
  return found->second;
}

}  // namespace

float chip_popover_left(const drive::NamedMarks& marks, std::string_view chip, float width) {
  const auto bounds = bounds_of(marks, chip);
  if (!bounds) return 8;
  // A chip ending at 1230 puts a 320 wide popover at 910; one ending at 50 would give -270 and is
  // held at 8.
  return std::max(bounds->right() - width, 8.0f);
}

bool inside(const drive::NamedMarks& marks, std::string_view id, ui::Point at) {
  const auto bounds = bounds_of(marks, id);
  return bounds && at.x >= bounds->origin.x && at.x < bounds->right() && at.y >= bounds->origin.y &&
         at.y < bounds->bottom();
}

std::optional<ui::Point> render_queue_origin(const drive::NamedMarks& marks) {
  const auto button = bounds_of(marks, "render-button");
  if (!button) return std::nullopt;
  return ui::Point{std::max(button->right() - 340.0f, 8.0f), button->bottom() + 8};
}

// With the chip at 500, a viewport of 800 gives min(500, 432), so 432.
ui::Point kit_update_origin(const drive::NamedMarks& marks, float viewport_width) {
  const auto chip = bounds_of(marks, "project-chip");
  if (!chip) return {84, 52};
  // The upper bound wins in a window too narrow for both.
  return {std::min(std::max(chip->origin.x, 8.0f), viewport_width - 368), chip->bottom() + 6};
}

ui::Point render_card_anchor(ui::Point surface_origin, double box_x, double box_y) {
  const float x = surface_origin.x + static_cast<float>(box_x);
  const float y = surface_origin.y + static_cast<float>(box_y) - 8;
  // A box that is not a number lands at the margin; the anchored element keeps it inside the window.
  return {std::isfinite(x) && x > 8 ? x : 8.0f, std::isfinite(y) ? y : 8.0f};
}

}  // namespace corvelin::app::editor::placement
