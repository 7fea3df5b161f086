// Pressing, dragging and releasing a slider bar. The hold lives in the project's inspector, not in the
// bar, because rows are built again on every frame; the row shows the hold's value for the held field.
// A drag previews through the viewer's live overrides and commits once at the release, so a drag is at
// most one undo step; while the committed revision's picture is not yet on screen, the preview stays.

#include "app/editor/inspector_view/slider_drag.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <variant>

#include "app/drive/guards.h"
#include "app/editor/inspector_view/pucks.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/inspector/field_input.h"
#include "app/inspector/grade_control.h"
#include "app/inspector/live/hold.h"
#include "app/inspector/live/previews.h"
#include "core/coordinator/project_coordinator.h"
#include "core/model/project.h"
#include "media/composition/built_composition.h"
#include "media/render/scene/live_overrides.h"
#include "media/render/scene/render_scene.h"
#include "ui/input/platform_input.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using inspector::Field;

// Maps a value to its place between min and max, clamped to 0..1: with min -100 and max 100, a
// value of 50 gives 150 / 200 = 0.75. An empty or reversed range, or a NaN limit, gives 0, which
// also keeps the division off zero.
double fraction_of(double value, double min, double max) {
  if (!(max > min)) return 0;
  const double f = (value - min) / (max - min);
  // An infinite quotient goes to the end it points at, +inf to 1 and -inf to 0. NaN fails f > 0
  // and so lands on 0, where std::clamp alone would let it through.
  return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : (f > 0 ? 1.0 : 0.0);
}

// The null test on grade must come before the variant is read: get_if gives null when the payload
// holds another type.
bool is_puck(const Field& field) {
  const auto* grade = std::get_if<inspector::colour::Grade>(&field.payload);
  return field.word == Field::Grade && grade && std::holds_alternative<inspector::colour::Grade::Puck>(grade->value);
}

// The project's revision as the engine has it, which a commit moves.
std::int64_t revision_of(const OpenProject& open) {
  return open.host ? open.host->snapshot().revision : open.timeline.revision;
}

void preview(OpenProject& open) { inspector_view::preview_hold(open); }

}  // namespace

namespace inspector_view {

std::optional<double> slider_fraction(const controls::NamedMarks& marks, const inspector::Field& field, double x) {
  if (!std::isfinite(x)) return std::nullopt;
  // slider_bar registers the bar under this same mark, so the press and every later move are
  // measured against the painted bounds.
  const auto found = marks.find(field.slider_mark());
  if (found == marks.end()) return std::nullopt;
  const ui::Bounds& b = found->second;
  // With the left edge at 100 and a width of 200, x = 150 gives 0.25 and x = 320 gives 1.1; a
  // pointer past either end still yields a number, so the drag goes on there.
  return (x - static_cast<double>(b.origin.x)) / std::max(static_cast<double>(b.size.width), 1.0);
}

std::optional<BarFill> bar_fill(const inspector::Slider& slider, bool has_value, double shown) {
  if (!has_value) return std::nullopt;
  BarFill fill;
  fill.value = std::isnan(shown) ? 0.0 : fraction_of(shown, slider.min, slider.max);
  // Without a default the fill starts at the left edge. With a range of -1..1 and a default of 0
  // it starts at 0.5, so the fill grows from the middle to either side.
  fill.reference =
      slider.defaults && !std::isnan(*slider.defaults) ? fraction_of(*slider.defaults, slider.min, slider.max) : 0.0;
  return fill;
}

ui::Div slider_bar(Editor& e, const inspector::Slider& slider, bool has_value, double shown, bool disabled,
                   ui::Context<Editor>& cx) {
  const std::string mark = slider.field.slider_mark();
  const std::optional<BarFill> fill = bar_fill(slider, has_value, shown);
  ui::Div track = ui::div().relative().w_full().h(4).rounded(2).bg(ui::rgb(0x222222));
  if (fill) {
    // The value may lie on either side of the reference, so the fill starts at the smaller of the
    // two: value 0.25 and reference 0.5 give left 25% and width 25%.
    const double left = std::min(fill->value, fill->reference);
    const double width = std::abs(fill->value - fill->reference);
    track.child(ui::div()
                    .absolute()
                    .top(0)
                    .bottom(0)
                    .left(ui::percent(static_cast<float>(left * 100)))
                    .w(ui::percent(static_cast<float>(width * 100)))
                    .rounded(2)
                    .bg(ui::rgb(0xA1A1A1)));
  }
  // The bar is 26 high around a 4 high track, so a press slightly above or below the track still
  // lands on it.
  ui::Div bar = ui::div()
                    .id(mark)
                    .relative()
                    .flex()
                    .flex_row()
                    .items_center()
                    .flex_grow()
                    .flex_shrink()
                    .flex_basis(0)
                    .min_w(40)
                    .h(26)
                    .child(std::move(track));
  if (fill) {
    // The thumb's centre sits on the value: its left edge there, moved back by half its width.
    bar.child(ui::div()
                  .absolute()
                  .top(7.5f)
                  .left(ui::percent(static_cast<float>(fill->value * 100)))
                  .margin_left(-5.5f)
                  .size(11)
                  .rounded(5.5f)
                  .bg(ui::rgb(0xEDEDED)));
  }
  if (!disabled) {
    // The listener can outlive this frame's row, so it holds the editor weakly and its own copy of
    // the field; slider_press looks the slider up again from that field.
    bar.cursor(ui::CursorStyle::pointing_hand)
        .on_mouse_down(ui::MouseButton::left, [weak = cx.weak_entity(), field = slider.field](
                                                  const ui::MouseDownEvent& event, ui::Window&) {
          (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) { ed.slider_press(field, event.position.x, c); });
        });
  }
  return marked(std::move(bar), mark, e);
}

void preview_hold(OpenProject& open) {
  if (!open.inspector.hold || !open.live || !open.snapshot) return;
  // The format comes from the composition's scene and stays empty until the player has one; each
  // pointer is tested before the next is followed.
  const std::optional<std::string> format =
      open.player && open.player->composition() && open.player->composition()->scene
          ? open.player->composition()->scene->format
          : std::nullopt;
  if (open.inspector.hold->preview(*open.snapshot, *open.live, format)) open.redraw_picture = true;
}

}  // namespace inspector_view

// Starts a hold at the pressed place, so a plain click already previews a new value. Nothing is
// committed here: inspector_mouse_move changes the hold and slider_release commits it. Any failed
// lookup returns before the hold is touched.
void Editor::slider_press(const inspector::Field& field, double x, ui::Context<Editor>& cx) {
  const std::optional<double> f = inspector_view::slider_fraction(*marks, field, x);
  OpenProject* open = state.open_project();
  if (!f || !open || !open->snapshot) return;
  const inspector::Panel* panel = open->inspector.shown();
  if (!panel) return;
  const inspector::Slider* slider = panel->slider(field);
  if (!slider) return;
  inspector::live::Hold hold;
  hold.before = slider->value;
  // The targets are copied at the press, and slider_release commits to this copy, whatever the
  // panel shows by then.
  hold.targets = panel->targets;
  hold.field = field;
  hold.value = slider->value_at(*f);
  if (inspector::live::wants_light(field)) {
    hold.project = std::make_shared<const Project>(inspector::live::light(*open->snapshot));
  }
  open->inspector.hold = std::move(hold);
  preview(*open);
  cx.notify();
}

// Carries the hold along with the pointer. The value is worked out from the pointer's absolute
// position, not from the distance since the last move, so skipped events add no drift.
void Editor::inspector_mouse_move(const ui::MouseMoveEvent& event, ui::Window&, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->inspector.hold) return;
  if (driving && !drive::dispatching()) return;
  // A move without the left button means the release was not seen here, so the drag ends now with
  // the last held value.
  if (event.pressed_button != ui::MouseButton::left) {
    slider_release(cx);
    return;
  }
  inspector::live::Hold& hold = *open->inspector.hold;
  // The puck of a colour wheel follows the colour panel's own handling.
  if (is_puck(hold.field)) {
    colour_view::puck_move(*this, event.position, cx);
    return;
  }
  const std::optional<double> f = inspector_view::slider_fraction(*marks, hold.field, event.position.x);
  if (!f) return;
  // The slider is read again from the panel now shown; if the field is no longer there, the hold
  // keeps its last value.
  const inspector::Panel* panel = open->inspector.shown();
  const inspector::Slider* slider = panel ? panel->slider(hold.field) : nullptr;
  if (!slider) return;
  const double v = slider->value_at(*f);
  // Moves that come to the same value, such as purely vertical ones, cost no preview and no
  // repaint.
  if (v == hold.value) return;
  hold.value = v;
  preview(*open);
  cx.notify();
}

// Ends the hold, commits its value if it moved, then decides when the preview may go. Without a
// hold it does nothing, so a second call is harmless.
void Editor::slider_release(ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->inspector.hold) return;
  // The hold is taken out and cleared before the commit, so code run by inspector_commit finds no
  // drag in progress.
  const inspector::live::Hold hold = std::move(*open->inspector.hold);
  open->inspector.hold.reset();
  // Read before the commit, because the comparison below tells from it whether the commit changed
  // the project.
  const std::int64_t before = revision_of(*open);
  if (hold.moved()) {
    const inspector::FieldInput value = hold.point ? inspector::FieldInput::point(hold.point->first, hold.point->second)
                                                   : inspector::FieldInput::number(hold.value);
    inspector_commit(hold.field, hold.targets, value, cx);
    // Fetched again because the commit runs through the editor and the earlier pointer may no
    // longer hold.
    open = state.open_project();
    if (!open) return;
  }
  if (inspector::live::has_preview(hold.field) && open->live) {
    const std::int64_t now = revision_of(*open);
    // An unchanged revision means no new picture will replace the preview, so the overrides are
    // emptied at once. If the commit moves the revision from 41 to 42, clear_preview_at becomes 42
    // and the overrides stay until then.
    if (now == before) {
      open->live->set({});
      open->redraw_picture = true;
      open->clear_preview_at.reset();
    } else {
      open->clear_preview_at = now;
    }
  }
  cx.notify();
}

}  // namespace corvelin::app::editor
