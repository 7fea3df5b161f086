/*
 * Turns presses and drags on a colour wheel's puck into a hue and an amount. A single press finds
 * the wheel in the shown panel and stores a Hold in the project's inspector state; later moves
 * change that hold's point, and do nothing without one. Both measure the pointer against the
 * puck's marked bounds and call preview_hold after a change, while a repeated click commits at
 * once.
 */
#include "app/editor/inspector_view/pucks.h"

#include <memory>
#include <variant>

#include "app/editor/inspector_view/slider_drag.h"
#include "app/editor/open_project.h"
#include "app/inspector/colour/grade.h"
#include "app/inspector/colour/view_rules.h"
#include "app/inspector/field_input.h"
#include "app/inspector/live/hold.h"
#include "app/inspector/live/previews.h"
#include "core/model/project.h"

namespace corvelin::app::editor::colour_view {
namespace {

// The result points into the panel, so it is good only while that panel lives; null means no wheel
// has this field as its puck.
const inspector::colour::WheelView* wheel_of(const inspector::Panel& panel, const inspector::Field& field) {
  for (const inspector::Card& card : panel.cards) {
    for (const inspector::Row& row : card.rows) {
      const auto* wheels = std::get_if<inspector::Row::Wheels>(&row.value);
      if (!wheels) continue;
      for (const inspector::colour::WheelView& wheel : wheels->wheels) {
        if (wheel.puck == field) return &wheel;
      }
    }
  }
  return nullptr;
}

}  // namespace

std::optional<std::pair<double, double>> puck_at(const controls::NamedMarks& marks, const inspector::Field& field,
                                                 ui::Point pointer) {
  // The bounds are found under the field's id, so a puck that isn't marked has nothing to measure
  // against and gives no position.
  const auto found = marks.find(field.id());
  if (found == marks.end()) return std::nullopt;
  const ui::Bounds& b = found->second;
  return inspector::colour::square_fraction(b.origin.x, b.origin.y, b.size.width, b.size.height, pointer.x, pointer.y);
}

void puck_press(Editor& e, const inspector::Field& field, int click_count, ui::Point pointer, ui::Context<Editor>& cx) {
  const std::optional<std::pair<double, double>> at = puck_at(*e.marks, field, pointer);
  OpenProject* open = e.state.open_project();
  const inspector::Panel* panel = open ? open->inspector.shown() : nullptr;
  const inspector::colour::WheelView* wheel = panel && at ? wheel_of(*panel, field) : nullptr;
  // A wheel is found only with a project, a panel and a position, so this one test covers all of
  // them for the code below.
  if (!wheel || !open->snapshot) {
    cx.notify();
    return;
  }
  // A second click sets the amount to 0 but keeps the wheel's hue, and returns before any hold is
  // made.
  if (click_count > 1) {
    e.inspector_commit(field, panel->targets, inspector::FieldInput::point(wheel->hue, 0), cx);
    cx.notify();
    return;
  }
  const colour_wheels::HueAndAmount value = inspector::colour::puck_value(at->first, at->second, wheel->hue);
  inspector::live::Hold hold;
  hold.point = std::pair{value.hue, value.amount};
  // The start keeps the value from before the press, while the point follows the pointer.
  hold.start = std::pair{wheel->hue, wheel->amount};
  hold.targets = panel->targets;
  hold.field = field;
  if (inspector::live::wants_light(field)) {
    hold.project = std::make_shared<const Project>(inspector::live::light(*open->snapshot));
  }
  // Stored before the preview, because preview_hold is given only the project and no hold.
  open->inspector.hold = std::move(hold);
  inspector_view::preview_hold(*open);
  cx.notify();
}

void puck_move(Editor& e, ui::Point pointer, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  // A hold can exist without a point; the dereferences of the point below rely on this test.
  if (!open || !open->inspector.hold || !open->inspector.hold->point) return;
  inspector::live::Hold& hold = *open->inspector.hold;
  const std::optional<std::pair<double, double>> at = puck_at(*e.marks, hold.field, pointer);
  if (!at) return;
  // The hue passed along is the held one from the last step, not the panel's, so each move builds
  // on the one before.
  const colour_wheels::HueAndAmount value = inspector::colour::puck_value(at->first, at->second, hold.point->first);
  const std::pair<double, double> point{value.hue, value.amount};
  // Pointer moves that come to the same hue and amount cost no preview and no redraw.
  if (point == *hold.point) return;
  hold.point = point;
  inspector_view::preview_hold(*open);
  cx.notify();
}

}  // namespace corvelin::app::editor::colour_view
