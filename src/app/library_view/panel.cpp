// The Library panel, built every frame from the view's state: the title row with the tab's actions, the
// search row, the sub-strip and the body the tab and sub-tab choose. The panel keeps no state of its own
// beyond the view's `LibraryUi`.

#include "app/library_view/panel.h"

#include <string>
#include <utility>

#include "app/controls/buttons.h"
#include "app/controls/named_mark.h"
#include "app/controls/switches.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_view/drops.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "core/text/unicode_text.h"
#include "ui/core/app.h"
#include "ui/core/host_clock.h"
#include "ui/elements/text_element.h"
#include "ui/image/svg_icon.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {

using library_tabs::Tab;

// Compares whole names with exact case. The spec is returned by value, because the list looped
// over here holds copies that end with the loop.
std::optional<library_tabs::online::OnlineSpec> online_spec(std::string_view sub_tab) {
  namespace online = library_tabs::online;
  for (const online::OnlineSpec& spec : {online::kStock, online::kFonts, online::kStickers, online::kIcons}) {
    if (spec.name == sub_tab) return spec;
  }
  return std::nullopt;
}

// The order of the tests matters. An online sub-tab is recognised by its name alone, before the
// tab is looked at, so "Fonts" gives the online body on any tab. Script has no way through to the
// items list: whatever isn't "Words" there shows the lines. Pairs that no test names, such as
// Effects with "Transitions", end at the items.
Body body_for(Tab tab, std::string_view sub_tab) {
  if (online_spec(sub_tab)) return Body::online;
  if (tab == Tab::Media && sub_tab == "Generated") return Body::generated;
  if (tab == Tab::Script) return sub_tab == "Words" ? Body::script_words : Body::lines;
  if (tab == Tab::Effects && sub_tab == "Overlays") return Body::overlays;
  if (tab == Tab::Graphics && sub_tab == "Templates") return Body::templates;
  if (tab == Tab::Brands) return Body::brands;
  return Body::items;
}

// Brands keeps the search row although it has no sub-strip; the two answers don't depend on each
// other.
bool shows_search_row(Tab tab, std::string_view sub_tab) {
  return tab != Tab::Script && !(tab == Tab::Media && sub_tab == "Generated");
}

bool shows_sub_strip(Tab tab) { return tab != Tab::Brands; }

namespace {

// A 26 px header button with its tooltip and its mark.
ui::Div header_square(LibraryHost& host, const std::string& id, std::string icon, std::string tip) {
  ui::Div square = controls::icon_square(id, std::move(icon), controls::ControlKind::ghost, std::nullopt);
  square.size(26).rounded(7).relative().child(controls::named_mark(id, host.marks()));
  return controls::tip(std::move(square), std::move(tip));
}

// Builds the row from left to right: the tab's name, the buttons that depend on the tab, then the
// fold button on every tab. Media has the page button as well as Import, while Brands puts its own
// actions where Import would be.
ui::Div title_row(Tab group, LibraryHost& host) {
  const LibraryReach reach = host.reach();
  ui::Div row = ui::div()
                    .flex()
                    .flex_row()
                    .flex_none()
                    .items_center()
                    .gap(8)
                    .padding_top(14)
                    .padding_left(14)
                    .padding_right(14)
                    .padding_bottom(10);
  // The title takes the free width and may shrink to nothing, cutting its text short, so the
  // buttons keep their place in a narrow panel.
  row.child(ui::div()
                .flex_1()
                .min_w(0)
                .text_size(13)
                .font_weight(600)
                .text_colour(ui::rgb(0xEDEDED))
                .child(ui::text(std::string(library_tabs::tab_label(group))).truncate()));
  if (group == Tab::Media) {
    ui::Div page = header_square(host, "page-capture", "icons/script.svg", "From a page…");
    page.on_click(reach.on<ui::ClickEvent>([](LibraryView&, ui::Window&, LibraryHost& h) { h.open_page_capture(); }));
    row.child(std::move(page));
  }
  if (group == Tab::Brands) {
    row.child(host.brands_header_actions());
  } else {
    ui::Div import = header_square(host, "import-media", "icons/plus.svg", "Import");
    import.on_click(
        reach.on<ui::ClickEvent>([](LibraryView& v, ui::Window&, LibraryHost& h) { v.library_import_choose(h); }));
    row.child(std::move(import));
  }
  ui::Div fold = header_square(host, "library-fold", "icons/fold.svg", "Fold the library");
  fold.on_click(reach.on<ui::ClickEvent>([](LibraryView& v, ui::Window&, LibraryHost& h) {
    // The fold goes through `rail_click` with the tab on show. The test keeps a press that arrives
    // when the library is already folded from reaching that call.
    if (!v.library.folded) v.rail_click(v.library.group, h);
  }));
  row.child(std::move(fold));
  return row;
}

// Brings the stored input up to date for the tab, renders it inside its own update and lays the
// magnifier over its left end. It changes `library.placeholder_group` on the way, so drawing this
// row isn't free of side effects.
ui::Div search_row(LibraryView& v, Tab group, ui::Window& window, LibraryHost& host) {
  // Must come first: the next line dereferences `library.search_input` and counts on it being set.
  v.search_box(host);
  SearchInput& slot = *v.library.search_input;
  // The placeholder is written only when the tab differs from the one it was last written for,
  // rather than on every frame.
  if (v.library.placeholder_group != group) {
    (void)slot.input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>&) {
      view.set_placeholder(std::string(search_placeholder(group)));
    });
    v.library.placeholder_group = group;
  }
  // Rendering needs the input's own context, hence the update call. Its result is dereferenced at
  // once, so the input has to be alive here. The left padding of 28 makes room for the icon: it
  // starts at 8 and is 14 wide, so it ends at 22 and leaves 6 px before the text.
  ui::AnyElement field = *slot.input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
    return ui::AnyElement(controls::sunken(view.render(window, ic).flex_1().min_w(0).h(28).padding_left(28)));
  });
  ui::Div well = ui::div().relative().flex().flex_row().items_center().w_full();
  well.child(std::move(field));
  // Taken out of the row's flow and pinned to the top and bottom, so it centres on the field's
  // height and takes no width from it.
  well.child(ui::div().absolute().top(0).bottom(0).left(8).flex().items_center().child(
      controls::icon("icons/search.svg", ui::rgb(0x8A8A8A)).size(14)));
  ui::Div row = ui::div()
                    .id("library-search-row")
                    .relative()
                    .flex_none()
                    .w_full()
                    .padding_left(14)
                    .padding_right(14)
                    .padding_bottom(8)
                    .text_size(12)
                    .child(std::move(well));
  // A press in the field stays there: the elements beneath keep their own presses.
  row.on_mouse_down(ui::MouseButton::left, [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); });
  row.child(controls::named_mark("library-search", host.marks()));
  return row;
}

}  // namespace

// Runs in three steps on each frame: let the online search react to the current state, build the
// header, then build the one body that `body_for` names. Because the search comes first, a body
// drawn in the same frame already sees what the request changed.
ui::AnyElement LibraryView::library_panel(ui::Window& window, LibraryHost& host) {
  const Tab group = library.group;
  // A copy, so the search, the header and the body all go by the same name even if a call in
  // between changes the library's state.
  const std::string sub(library.sub_tab());

  // The online search hears of the shown sub-tab and the query on every frame; it answers only when a
  // search is due, and the other sub-tabs search nothing.
  if (std::optional<library_tabs::online::CatalogueRequest> request =
          online->search.show(online_spec(sub), library.query, host.app().dispatcher().now())) {
    // These three calls run only in a frame where a search is due. The thumbnail failures of
    // earlier results are forgotten before the new request starts.
    online->thumbnails.forget_failures();
    run_catalogue(*request, host);
    online_sync(host);
  }

  ui::Div header = ui::div().flex().flex_col().flex_none().w_full();
  header.child(title_row(group, host));
  if (shows_search_row(group, sub)) header.child(search_row(*this, group, window, host));
  if (shows_sub_strip(group)) header.child(ui::div().padding_left(14).padding_right(14).child(sub_strip(host)));

  // The lambda is called on the spot, so the switch can give one value. `Body::items` breaks out
  // to the shared return below, and with no default case a compiler can warn when a new `Body`
  // value isn't handled.
  ui::AnyElement body = [&]() -> ui::AnyElement {
    switch (body_for(group, sub)) {
      case Body::online: return online_body(window, host);
      case Body::generated: return generate_body(window, host);
      case Body::script_words: return host.script_words(window);
      case Body::lines: return lines_body(host);
      case Body::overlays: return overlays_body(host);
      case Body::templates: return templates_body(window, host);
      case Body::brands:
        // The host's Brands body comes without a scroll container, so the panel wraps it here and
        // ties it to the shared scroll handle.
        return ui::AnyElement(ui::div()
                                  .id("brands-scroll")
                                  .size_full()
                                  .overflow_y_scroll()
                                  .track_scroll(library.body_scroll)
                                  .child(host.brands_body()));
      case Body::items: break;
    }
    return items_body(window, host);
  }();

  // The drop target wraps the whole panel, so files can be let go over the header as well as the
  // body. The header keeps its own height and the body takes the rest; its minimum height of 0
  // lets a long list scroll inside instead of stretching the panel.
  return ui::AnyElement(
      accept_file_drop(ui::div()
                           .id("library-panel-content")
                           .flex()
                           .flex_col()
                           .size_full()
                           .bg(ui::rgb(0x111111))
                           .child(std::move(header))
                           .child(ui::div().relative().flex_1().min_h(0).w_full().child(std::move(body))),
                       host.reach()));
}

}  // namespace corvelin::app::library_view
