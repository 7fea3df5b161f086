// The Effects tab's Overlays body: the overlays beside the application in their titled groups, filtered by
// the search text, as template tiles whose still poster turns into the moving one under the pointer.

#include <optional>
#include <string>
#include <vector>

#include "app/controls/named_mark.h"
#include "app/library_tabs/sources.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/panel.h"
#include "app/library_view/templates_tab.h"
#include "media/render/graphics/overlays.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::library_view {

// Filters each group first and draws it only if something is left, so the headings and the closing
// message both follow from what survived the search. The list scrolls with the same
// `library.body_scroll` handle as the panel's Brands and online bodies.
ui::AnyElement LibraryView::overlays_body(LibraryHost& host) {
  const std::string query = template_query(library.query);
  ui::Div list = ui::div()
                     .id("library-overlays")
                     .relative()
                     .flex()
                     .flex_col()
                     .size_full()
                     .overflow_y_scroll()
                     .track_scroll(library.body_scroll)
                     .padding_top(4)
                     .padding_left(14)
                     .padding_right(14)
                     .padding_bottom(16);
  list.child(controls::named_mark("library-overlays", host.marks()));
  bool drawn = false;
  for (const library_tabs::Group& group : library_tabs::overlays()) {
    // These pointers reach into the group of this pass and are used up before the loop moves on,
    // so they must not be kept for later.
    std::vector<const library_tabs::Item*> kept;
    for (const library_tabs::Item& item : group.items) {
      if (template_kept(query, item.name, item.detail)) kept.push_back(&item);
    }
    // Leaves out the heading along with the tiles; `drawn` stays false if this happens to every
    // group.
    if (kept.empty()) continue;
    drawn = true;
    list.child(group_title(group.title));
    ui::Div row = ui::div().flex().flex_row().flex_wrap().gap(8).padding_bottom(10).w_full();
    for (const library_tabs::Item* item : kept) {
      // An item of another kind, or one whose overlay id isn't found, still gets its tile, with a
      // default poster and no moving one.
      TilePoster poster;
      std::optional<std::filesystem::path> moving;
      if (const auto* kind = std::get_if<library_tabs::ItemKind::Overlay>(&item->kind.value)) {
        if (const ::corvelin::overlays::Overlay* overlay = ::corvelin::overlays::find(kind->overlay_id)) {
          poster.path = overlay->poster();
          moving = overlay->moving_poster();
        }
      }
      // `library_item` is optional, and an empty one equals no id, so with nothing picked no tile
      // is marked.
      row.child(template_tile(*item, poster, moving, library.library_item == item->id, host));
    }
    list.child(std::move(row));
  }
  // Reached with no overlays at all or with none that match. The prepared query picks the
  // sentence, not the raw text in the field: if `template_query` returns nothing, the list is
  // reported as missing rather than unmatched.
  if (!drawn) {
    list.child(ui::div()
                   .padding_top(8)
                   .padding_bottom(8)
                   .text_size(11.5f)
                   .text_colour(ui::rgb(0x8A8A8A))
                   .child(ui::text(query.empty() ? "This build of Nimbrello has no overlays beside it."
                                                 : "Nothing matches.")));
  }
  return ui::AnyElement(std::move(list));
}

}  // namespace corvelin::app::library_view
