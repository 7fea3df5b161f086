// The Online sub-tabs' body: Stock's Pixabay key panel, the library's failure, the search's groups of tiles
// (fonts as rows) with their notes, the credits button with the last copy's outcome and the Pixabay line.
// Each drawing first starts the thumbnails of the tiles painted in view since the last one.

#include <cstdio>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/named_mark.h"
#include "app/library_tabs/online/asset_words.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_ui/library_ui.h"
#include "app/library_view/items.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/online/online_shared.h"
#include "app/library_view/panel.h"
#include "app/library_view/tile_rows.h"
#include "assets/providers/pixabay_provider.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::library_online_view {

// The text is taken by value and moved into the element, so a caller may hand over a temporary or
// a copy of a stored note. The row that comes back is still open to changes: the credits note
// below gets its id that way.
ui::Div note_line(std::string text) {
  return ui::div()
      .padding_top(4)
      .padding_bottom(4)
      .text_size(11.5f)
      .text_colour(ui::rgb(0x8A8A8A))
      .child(ui::text(std::move(text)));
}

// The address is checked before the host sees it, so one that isn't a web page goes no further
// than the log line. A failure to open is logged as well. Neither case is returned to the caller
// or shown in the panel.
void open_page(library_view::LibraryHost& host, const std::string& address) {
  if (!library_tabs::online::opens_as_page(address)) {
    std::fprintf(stderr, "corvelin-app: online: not opening \"%s\": only web pages open\n", address.c_str());
    return;
  }
  auto opened = host.open_url(address);
  if (!opened) std::fprintf(stderr, "corvelin-app: online: %s\n", opened.error().c_str());
}

}  // namespace corvelin::app::library_online_view

namespace corvelin::app::library_view {

namespace {

namespace online = library_tabs::online;
using controls::named_mark;
using library_online_view::note_line;

constexpr library_view::TileGrid kGrid{104, 8, 108, 14, 2};
// These heights feed the running `y` in `online_body`, which tells `tile_rows` where its tiles
// start. They are rough figures rather than measurements, so a change to the padding or text size
// of the key panel, a note, a title or a font row calls for another look here.
constexpr float kKeyPanelEstimate = 140;
constexpr float kLineEstimate = 25;
constexpr float kFontRowEstimate = 38;

// Compares the picked item with "asset:" + id without building that string. The 6 is the length of
// "asset:", so id "ab12" matches only a 10-character item, "asset:ab12". Without the size test
// "asset:xab12" would pass too, as it has the right start and the right end.
bool picked_here(const LibraryView& view, const std::string& id) {
  const std::optional<std::string>& item = view.library.library_item;
  return item && item->size() == id.size() + 6 && item->starts_with("asset:") && item->ends_with(id);
}

}  // namespace

ui::AnyElement LibraryView::online_body(ui::Window& window, LibraryHost& host) {
  online_thumbnails(host);
  const std::shared_ptr<controls::NamedMarks> marks = host.marks();
  ui::Div body = ui::div()
                     .id("library-online")
                     .flex()
                     .flex_col()
                     .size_full()
                     .overflow_y_scroll()
                     .track_scroll(library.body_scroll)
                     .padding_x(14)
                     .padding_bottom(16);
  body.child(named_mark("library-online", marks));
  // Decides both ends of the body: the key panel at the top with its share of the estimated
  // height, and the Pixabay line at the bottom.
  const bool stock = library.sub_tab() == online::kStock.name;
  if (stock) body.child(ui::div().margin_bottom(8).child(key_panel(window, host)));
  if (online_library_slot.failure) body.child(note_line(*online_library_slot.failure));

  // Tiles are built only near the part of the list in view; the heights above them are estimates.
  const std::size_t per_row = library_view::tiles_per_row(kGrid, library_view::library_width(library.width));
  const library_view::ListView view = library_view::list_view(library.body_scroll, window);
  // Starts below what is already in the body. Stock with a failure starts at 140 + 25 = 165; a
  // first group with a title, a note and two font rows then brings its tiles to 165 + 25 + 25 + 76
  // = 291. A piece added above the tiles without its share in `y` would shift the range of tiles
  // that gets built.
  float y = (stock ? kKeyPanelEstimate : 0) + (online_library_slot.failure ? kLineEstimate : 0);
  const std::vector<online::OnlineGroup> groups = online->search.groups();
  for (const online::OnlineGroup& group : groups) {
    body.child(library_view::group_title(group.title));
    y += kLineEstimate;
    if (group.note) {
      body.child(note_line(*group.note));
      y += kLineEstimate;
    }
    // Fonts go into the body as they are met and the rest wait here, so a group's font rows stand
    // above its tiles whatever their order in `group.tiles`. Font rows are all built, in view or
    // not.
    std::vector<const online::Tile*> tiles;
    for (const online::Tile* tile : group.tiles) {
      if (tile->asset.kind != AssetKind::font) {
        tiles.push_back(tile);
        continue;
      }
      body.child(font_row(*tile, picked_here(*this, tile->asset.id), host));
      y += kFontRowEstimate;
    }
    // The callback turns an index into `tiles` into an element. It holds the loop's locals by
    // reference, so it is good only within this pass of the loop.
    body.child(library_view::tile_rows(kGrid, tiles.size(), per_row, 4, view, y, [&](std::size_t at) {
      const online::Tile& tile = *tiles[at];
      // The third argument is true when the group's title is something other than the tile's
      // provider name.
      return asset_tile(tile, picked_here(*this, tile.asset.id), group.title != tile.provider_name, host);
    }));
  }
  // Asked for only when no group was drawn, so this note can't appear beside results. A search
  // with nothing to say adds no line.
  if (groups.empty()) {
    if (std::optional<std::string> empty = online->search.empty_note()) body.child(note_line(*empty));
  }

  ui::Div credits = library_view::small_button("credits", "Credits for the description\u2026", false).relative();
  credits.child(named_mark("credits", marks));
  // The handler captures nothing and gets the view and host when the click comes, since this
  // element is built anew on each drawing.
  credits.on_click(
      host.reach().on<ui::ClickEvent>([](LibraryView& view, ui::Window&, LibraryHost& h) { view.copy_credits(h); }));
  ui::Div foot = ui::div().flex().flex_row().items_center().gap(8).margin_top(12).child(std::move(credits));
  if (online->credits_note) foot.child(note_line(*online->credits_note).id("credits-note"));
  body.child(std::move(foot));
  if (stock) {
    ui::Div source = ui::div()
                         .id("pixabay-source")
                         .relative()
                         .margin_top(8)
                         .text_size(11.5f)
                         .text_colour(ui::rgb(0xA1A1A1))
                         .cursor(ui::CursorStyle::pointing_hand)
                         .child(ui::text("Photos and videos from Pixabay \u2197"));
    source.child(named_mark("pixabay-source", marks));
    source.on_click(host.reach().on<ui::ClickEvent>([](LibraryView&, ui::Window&, LibraryHost& h) {
      library_online_view::open_page(h, PixabayAddresses{}.website);
    }));
    body.child(std::move(source));
  }
  return ui::AnyElement(std::move(body));
}

}  // namespace corvelin::app::library_view
