// The head's chips change what the panel reader reads (the timeline's focus, the all-linked flag), so
// each also drops the cached panel for the next frame to read it again.

#include "app/editor/inspector_view/panel_head.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/editor/inspector_view/rows.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::inspector_view {

bool all_linked_shown(const inspector::Head& head, inspector::Kind kind) {
  return head.common || kind == inspector::Kind::Mixed;
}

// The panel must have its head set, as it is dereferenced without a test. The click handlers
// outlive this call, so they capture copies and a weak entity, never a reference into the panel,
// which a click on a chip may itself drop from the cache.
ui::Div head_view(Editor& e, const inspector::Panel& panel, ui::Context<Editor>& cx) {
  const inspector::Head& head = *panel.head;
  // Shrinking with a minimum width of zero lets this column become narrower than its text; without
  // it a long title would push past the edge instead of being truncated.
  ui::Div text =
      ui::div()
          .flex()
          .flex_col()
          .flex_shrink()
          .min_w(0)
          .child(ui::div()
                     .text_size(13)
                     .text_colour(ui::rgb(0xEDEDED))
                     .child(ui::text(head.title).font_weight(500).truncate()))
          .child(ui::div().text_size(11).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(head.subtitle).truncate()));
  ui::Div top = ui::div()
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(9)
                    .child(ui::div().size(28).flex_none().rounded(7).bg(ui::rgb(head.accent)))
                    .child(std::move(text));
  ui::Div column = ui::div().id("insp-head").flex().flex_col().gap(6).margin_bottom(10).child(std::move(top));
  // With no linked clips there is nothing to switch between, so "All Linked" is left out too.
  if (head.chips.empty()) return marked(std::move(column), "insp-head", e);
  ui::Div chips = ui::div().flex().flex_row().flex_wrap().gap(4);
  for (const inspector::LinkChip& link : head.chips) {
    // The id comes from the track: a track "V1" gives "link-V1".
    ui::Div c = chip(fmt::format("link-{}", link.track), link.track, link.current, e);
    c.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(),
                                         [clip = link.clip](Editor& ed, ui::Window&, ui::Context<Editor>& cx2) {
                                           // Looked up at the click, not captured, since the
                                           // project may have closed after the chip was drawn.
                                           if (OpenProject* open = ed.state.open_project()) {
                                             // Focusing one clip also lowers the all-linked flag,
                                             // or the panel would go on being read for what the
                                             // clips share.
                                             open->timeline.primary = clip;
                                             open->inspector.common = false;
                                             open->inspector.cache.reset();
                                           }
                                           cx2.notify();
                                         }));
    chips.child(std::move(c));
  }
  const bool shown = all_linked_shown(head, panel.kind);
  ui::Div all = chip("link-all", "All Linked", shown, e);
  all.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [shown](Editor& ed, ui::Window&, ui::Context<Editor>& cx2) {
    if (OpenProject* open = ed.state.open_project()) {
      // Flips what the chip showed when drawn, not the flag itself. For a Mixed panel the chip
      // shows selected even with the flag false, so a click there writes false and the chip stays
      // selected.
      open->inspector.common = !shown;
      open->inspector.cache.reset();
    }
    cx2.notify();
  }));
  chips.child(std::move(all));
  return marked(std::move(column.child(std::move(chips))), "insp-head", e);
}

}  // namespace corvelin::app::editor::inspector_view
