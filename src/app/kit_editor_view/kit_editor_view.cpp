/*
 * Builds the labels and colour squares shared by the kit's sections, and turns presses on slider
 * bars and chips into changes of the open kit editor. A press on a bar stores a drag in the Brands
 * state, and later pointer moves read it until one arrives without the left button. Press and move
 * both work out the value from the rectangle recorded under the bar's mark, so a bar must have
 * been painted before it can react. After a change the host is told to redraw, and the drawing
 * code reads the kit again.
 */
#include "app/kit_editor_view/kit_editor_view.h"

#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/named_mark.h"
#include "app/kit_editor/brands.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "core/text/unicode_text.h"
#include "ui/elements/text_element.h"
#include "ui/input/platform_input.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {

ui::Div small_label(std::string text) {
  return ui::div().child(ui::text(std::move(text)).text_size(11).text_colour(ui::rgb(0x8A8A8A)));
}

ui::Div row_label(std::string text) {
  return ui::div().flex_none().w(110).child(ui::text(std::move(text)).text_size(12).text_colour(ui::rgb(0xA1A1A1)));
}

ui::Div group_head(std::string_view text) {
  return ui::div().child(ui::text(to_upper(text)).text_size(10.5f).text_colour(ui::rgb(0x8A8A8A)));
}

ui::Hsla rgba_of(std::string_view hex) { return ui::rgb(kit_editor::swatch_rgb(hex)); }

ui::Div swatch_strip(const std::vector<std::string>& colours, float size) {
  ui::Div strip = ui::div().flex().flex_row().flex_none().gap(2);
  for (const std::string& colour : colours)
    strip.child(
        ui::div().flex_none().size(size).rounded(3).border(1).border_colour(ui::rgb(0x222222)).bg(rgba_of(colour)));
  return strip;
}

ui::Div kit_colours(const std::vector<std::pair<std::string, std::string>>& colours) {
  ui::Div column = ui::div().flex().flex_col().gap(4);
  for (const auto& [token, hex] : colours) {
    column.child(ui::div()
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(5)
                     .child(ui::div().flex_none().size(14).rounded(4).bg(rgba_of(hex)))
                     .child(small_label(kit_editor::kit_colour_label(token, hex))));
  }
  return column;
}

std::optional<double> kit_bar_value(const drive::NamedMarks& marks, std::string_view key, float x, double minimum,
                                    double maximum) {
  // The name must match the mark the bar was painted under. Only the left edge and width are used,
  // so a drag may stray above or below the bar and still set values.
  const auto found = marks.find(fmt::format("kit-bar-{}", key));
  if (found == marks.end()) return std::nullopt;
  return kit_editor::bar_value(found->second.origin.x, found->second.size.width, x, minimum, maximum);
}

ui::Div with_bar_press(ui::Div bar, KitReach reach, std::string key, double minimum, double maximum, BarSetter setter) {
  bar.on_mouse_down(
      ui::MouseButton::left, [reach = std::move(reach), key = std::move(key), minimum, maximum,
                              setter = std::move(setter)](const ui::MouseDownEvent& event, ui::Window& window) {
        // Called outside the update, so the press is kept from the elements beneath even if the
        // view can no longer be reached.
        window.stop_propagation();
        (void)reach.update([&](KitEditorView& e, KitEditorHost& host) {
          const std::optional<double> value = kit_bar_value(*host.marks(), key, event.position.x, minimum, maximum);
          if (!value) return;
          // The drag keeps its own key, range and shared setter, because the moves that follow are
          // handled by kit_bar_move and not by this handler, which a redraw may replace.
          e.brands.bar_drag = kit_editor::BarDrag{key, minimum, maximum, setter};
          // Setting the value at once lets a plain press move the bar without any drag.
          if (e.brands.sheet && setter) (*setter)(*e.brands.sheet, *value);
          host.notify();
        });
      });
  return bar;
}

void kit_bar_move(KitEditorView& e, const ui::MouseMoveEvent& event, KitEditorHost& host) {
  if (!e.brands.bar_drag) return;
  // No release handler is needed here: if the button came up elsewhere, the first move without it
  // ends the drag before any value is set.
  if (event.pressed_button != ui::MouseButton::left) {
    e.brands.bar_drag.reset();
    return;
  }
  const kit_editor::BarDrag& drag = *e.brands.bar_drag;
  // The rectangle is looked up again on each move, so the value stays right when a redraw has
  // shifted or resized the bar.
  const std::optional<double> value =
      kit_bar_value(*host.marks(), drag.key, event.position.x, drag.minimum, drag.maximum);
  if (!value || !e.brands.sheet || !drag.setter) return;
  (*drag.setter)(*e.brands.sheet, *value);
  host.notify();
}

void kit_backdrop(KitEditorView& e, std::string_view kind, std::string_view background, KitEditorHost& host) {
  if (!e.brands.sheet) return;
  kit_editor::press_backdrop(*e.brands.sheet, kind, background);
  host.notify();
}

ui::AnyElement kit_task_button(std::string label, const std::string& id,
                               std::function<void(KitEditorView&, KitEditorHost&)> click, KitEditorHost& host) {
  ui::Div button = controls::secondary_button(ui::ElementId(id), std::move(label), std::nullopt);
  button.on_click(
      host.reach().on<ui::ClickEvent>([click = std::move(click)](KitEditorView& v, ui::Window&, KitEditorHost& h) {
        // The action runs before the redraw request, so whatever it changed in the view is already
        // there for the next draw.
        click(v, h);
        h.notify();
      }));
  // The id names both the element and its mark, so it has to be unique on the sheet.
  return ui::AnyElement(std::move(button).relative().flex_none().child(controls::named_mark(id, host.marks())));
}

void kit_delivery(KitEditorView& e, const Json& preset, KitEditorHost& host) {
  if (!e.brands.sheet) return;
  e.brands.sheet->add_preset(preset);
  host.notify();
}

}  // namespace corvelin::app::kit_editor_view
