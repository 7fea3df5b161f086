/*
 * Draws the panel's single row from the stored view and hands presses to the editor. Each render
 * builds the whole element tree anew from view_, reading each button's label and enabled state
 * from its face. A press changes nothing here: it goes through the weak handle to the editor, and
 * the row looks different only once take is given a view that differs.
 */
#include "app/editor/take_panel_view/take_panel_view.h"

#include <string>
#include <utility>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/named_mark.h"
#include "app/editor/editor.h"
#include "ui/core/context.h"
#include "ui/desktop/window_calls.h"
#include "ui/elements/text_element.h"
#include "ui/input/cursor_style.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using controls::ControlKind;
using controls::ControlState;
using take_panel::Face;
using take_panel::PanelButton;

const char* icon_of(PanelButton button) {
  switch (button) {
    case PanelButton::Pause: return "icons/pause.svg";
    case PanelButton::Marker: return "icons/marker.svg";
    case PanelButton::Room: return "icons/screen.svg";
    case PanelButton::Close: return "icons/close.svg";
    // Record has no icon, since render draws it with a glyph and its label; breaking out to the
    // final return still gives every path a value.
    case PanelButton::Record: break;
  }
  return "icons/close.svg";
}

// Three bars of height 2 with gaps of 3 make a mark 12 high, but the whole 14-wide, full-height
// column starts the window move, on the press rather than on a finished click.
ui::Div grip() {
  ui::Div bars = ui::div().flex().flex_col().items_center().justify_center().gap(3).w(14).h_full().flex_none();
  for (int i = 0; i < 3; ++i) bars.child(ui::div().w(10).h(2).rounded(1).bg(ui::rgb(0x4D4D4D)));
  return bars.id("panel-grip")
      .cursor(ui::CursorStyle::open_hand)
      .on_mouse_down(ui::MouseButton::left,
                     [](const ui::MouseDownEvent&, ui::Window& window) { (void)ui::start_window_move(window); });
}

}  // namespace

// Only these three fields count: if render comes to draw another field of the view, compare it
// here too, or take will drop changes to it.
bool same_view(const take_panel::View& a, const take_panel::View& b) {
  return a.live == b.live && a.time == b.time && a.faces == b.faces;
}

bool TakePanel::take(take_panel::View view, ui::Context<TakePanel>& cx) {
  // The comparison must come before the move, which replaces the old view; an equal view leaves
  // view_ alone and asks for no redraw.
  if (same_view(view, view_)) return false;
  view_ = std::move(view);
  cx.notify();
  return true;
}

ui::AnyElement TakePanel::render(ui::Window&, ui::Context<TakePanel>&) {
  const auto press = [this](ui::Div element, const Face& face) {
    const std::string id = take_panel::identifier(face.button);
    element.child(controls::named_mark(id, marks_));
    if (face.enabled) {
      // The handler outlives this call, so it copies the handle and the button instead of keeping
      // `face`, a reference into view_ that take may overwrite.
      element.on_click([editor = editor_, button = face.button](const ui::ClickEvent&, ui::Window&) {
        (void)editor.update([button](Editor& e, ui::Context<Editor>& cx) { e.take_panel_press(button, cx); });
      });
    }
    return element;
  };
  // The first face with this button wins, and a button without one gets the first face, so faces
  // must not be empty.
  const auto face_of = [this](PanelButton button) -> const Face& {
    for (const Face& face : view_.faces) {
      if (face.button == button) return face;
    }
    return view_.faces[0];
  };
  const auto icon_button = [&](PanelButton button) {
    const Face& face = face_of(button);
    ui::Div square = controls::icon_square(take_panel::identifier(button), icon_of(button), ControlKind::ghost,
                                           face.enabled ? std::nullopt : std::optional(ControlState::disabled));
    return controls::tip(press(std::move(square).relative(), face), face.label);
  };

  const Face& primary = face_of(PanelButton::Record);
  // Both glyphs are 10 by 10: radius 5 is half the side and gives a circle, radius 2 a rounded
  // square. The exact text "Stop" decides, so rewording that label changes the glyph, and "Cancel"
  // keeps the circle.
  ui::Div glyph = primary.label == "Stop" ? ui::div().w(10).h(10).rounded(2).bg(ui::rgb(0xFFFFFF))
                                          : ui::div().w(10).h(10).rounded(5).bg(ui::rgb(0xFFFFFF));
  ui::Div record = ui::div()
                       .id("panel-record")
                       .relative()
                       .flex()
                       .flex_row()
                       .items_center()
                       .justify_center()
                       .gap(8)
                       .min_w(86)
                       .h(34)
                       .padding_x(12)
                       .rounded(11)
                       .text_size(13)
                       .font_weight(700)
                       .child(std::move(glyph))
                       .child(ui::text(primary.label));
  record = primary.enabled ? controls::face(std::move(record), ControlKind::primary)
                           : controls::forced(std::move(record), ControlKind::primary, ControlState::disabled);

  ui::Div clock =
      ui::div()
          .flex()
          .flex_row()
          .items_center()
          .gap(6)
          .min_w(64)
          .child(ui::div().w(8).h(8).rounded(4).bg(ui::rgb(view_.live ? 0xE34611 : 0x4D4D4D)))
          .child(ui::text(view_.time).font_family("Sometype Mono").text_size(14).text_colour(ui::rgb(0xD4D4D4)));

  // Children run left to right in this order; the growing empty div takes the spare width and
  // pushes Room and Close to the right end.
  return ui::AnyElement(ui::div()
                            .size_full()
                            .flex()
                            .flex_row()
                            .items_center()
                            .gap(8)
                            .padding_x(10)
                            .bg(ui::rgb(0x0A0A0A))
                            .border(1)
                            .border_colour(ui::rgb(0x0E0E0E))
                            .rounded(14)
                            .font_family("Funnel Display")
                            .text_colour(ui::rgb(0xEDEDED))
                            .child(grip())
                            .child(press(std::move(record), primary))
                            .child(icon_button(PanelButton::Pause))
                            .child(icon_button(PanelButton::Marker))
                            .child(std::move(clock))
                            .child(ui::div().flex_grow())
                            .child(icon_button(PanelButton::Room))
                            .child(icon_button(PanelButton::Close)));
}

}  // namespace corvelin::app::editor
