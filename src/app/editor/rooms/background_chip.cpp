// The background work's chip: the ring of the running rows' progress and the work model's words, rising in
// once each time work starts.

#include <utility>

#include "app/background/background_view.h"
#include "app/background/model/work.h"
#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/rooms/background_slot.h"
#include "app/editor/rooms/view_parts.h"
#include "app/export_view/export_indicators.h"
#include "app/shell/model/motion.h"
#include "ui/elements/text_element.h"
#include "ui/widgets/animation.h"

namespace corvelin::app::editor {

std::optional<ui::AnyElement> background_chip(Editor& e, ui::Context<Editor>& cx) {
  // The chip is worked out afresh from the rows on each call, so nothing here has to be reset when
  // the work ends.
  const std::optional<background::Chip> chip = background::chip(e.background_work.rows);
  if (!chip) return std::nullopt;
  // The corner radius of 14 is half the height of 28, which makes the ends full half circles.
  // Change the two together.
  ui::Div body = ui::div()
                     .id("background-chip")
                     .relative()
                     .flex()
                     .flex_row()
                     .flex_none()
                     .items_center()
                     .gap(8)
                     .h(28)
                     .padding_left(8)
                     .padding_right(10)
                     .rounded(14)
                     .text_size(11.5f)
                     .child(exporting::ring(chip->progress, 16))
                     .child(ui::text(chip->text));
  body = controls::face(std::move(body), controls::ControlKind::chip);
  body.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    // The same click opens and closes the list, and notify is what gets the change drawn.
    ed.background.popover_open = !ed.background.popover_open;
    c.notify();
  }));
  // The mark goes on the chip itself, before the tip is added around it.
  ui::Div shown = controls::tip(marked(std::move(body), "background-chip", e), std::string(background::kChipTip));
  // Read once so that the entrance and the rise agree within a frame. The lambda holds a copy
  // because it runs after this function has returned.
  const bool reduced = motion::reduce_motion();
  // The animation is outermost, so rise is handed the finished chip at each progress value p.
  return ui::AnyElement(
      ui::with_animation(ui::ElementId("background-chip-rise"), std::move(shown), background::chip_entrance(reduced),
                         [reduced](ui::Div&& c, float p) { return exporting::rise(std::move(c), p, !reduced); }));
}

}  // namespace corvelin::app::editor
