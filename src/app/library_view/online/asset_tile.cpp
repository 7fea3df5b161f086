// One result of the Online tab: a tile with its picture, name, length and download state (fonts are rows of
// text), the hover buttons that place or insert it at the playhead, its drag onto the timeline, and the
// invisible probe that tells the tab which tiles were painted in view so only their thumbnails are fetched.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/named_mark.h"
#include "app/library_tabs/online/asset_words.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_view/items.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/placing.h"
#include "app/open_project/open_project.h"
#include "ui/core/app.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/paint/painter.h"
#include "ui/style/colour.h"
#include "ui/widgets/drag_drop.h"
#include "ui/widgets/tooltip.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {

namespace {

namespace online = library_tabs::online;
using controls::named_mark;

// The Online tab lays tiles out in rows of this size.
constexpr float kTileWidth = 104;
// The picture takes 72 of this height, which leaves at most 36 for the band with the name and the
// source.
constexpr float kTileHeight = 108;

// Place or Insert at the playhead: only with a project open.
void place_at_playhead(LibraryView& view, LibraryHost& host, const std::string& id, bool insert) {
  const editor::OpenProject* open = host.open_project();
  if (!open) return;
  view.begin_asset(
      id,
      online::Gesture{online::Gesture::Place{std::nullopt, online::playhead_flicks(open->timeline.playhead), insert}},
      host);
}

// Turns origin and size into left, top, right and bottom: a box at (10, 20) sized 104 by 108
// becomes 10, 20, 114, 128.
online::Edges tile_edges(const ui::Bounds& b) { return {b.origin.x, b.origin.y, b.right(), b.bottom()}; }

// Paints nothing; when painted inside the visible area it puts the id in the seen set and has the editor
// drawn again, so the tab's next drawing starts the thumbnail.
ui::Canvas visibility_probe(std::string id, std::shared_ptr<std::set<std::string>> seen, LibraryReach reach) {
  // Runs at paint time, after the tile's builder has returned, so it owns the id and shares the
  // seen set instead of referring to locals.
  return ui::canvas([id = std::move(id), seen = std::move(seen), reach = std::move(reach)](const ui::Bounds& bounds,
                                                                                           ui::PaintContext& cx) {
    // The content mask is the part that can be painted now. A picture from 600 to 672 under a mask
    // that ends at 500 does not overlap it, so its id is not reported.
    if (!online::overlaps(tile_edges(cx.painter().content_mask()), tile_edges(bounds))) return;
    // A set, so being painted again in later frames adds nothing.
    seen->insert(id);
    ui::Window* window = cx.window();
    if (!window) return;
    // Posted to the main thread rather than called here, because this runs in the middle of
    // painting, while notify asks for the editor to be drawn again.
    window->app().dispatcher().dispatch_on_main_thread(
        [reach] { (void)reach.update([](LibraryView&, LibraryHost& h) { h.notify(); }); });
    window->refresh();
  });
}

// The text is cut to the room it gets, so a long failure message can't push out of the picture;
// the caller sets the limit on the width.
ui::Div tile_badge(std::string text, std::uint32_t background, std::uint32_t colour) {
  return ui::div()
      .padding_left(4)
      .padding_right(4)
      .rounded(4)
      .bg(ui::rgb(background))
      .text_size(9)
      .text_colour(ui::rgb(colour))
      .child(ui::text(std::move(text)).truncate());
}

}  // namespace

// Builds one tile from the result and the tab's shared download and thumbnail maps. Input has
// three ways out: a click goes to pick_asset, a double click or a hover button to begin_asset
// through place_at_playhead, and a drag carries the asset's id and name to wherever it is dropped.
ui::AnyElement LibraryView::asset_tile(const online::Tile& result, bool selected, bool show_source, LibraryHost& host) {
  const Asset& asset = result.asset;
  const LibraryReach reach = host.reach();
  const std::shared_ptr<controls::NamedMarks> marks = host.marks();
  // The click handler outlives this call and the reference passed in, so it shares ownership of a
  // copy.
  const auto shared = std::make_shared<const online::Tile>(result);
  // One lookup of each map for the tile in this frame.
  const bool downloading = online->downloads.going.find(asset.id) != online->downloads.going.end();
  const auto failed = online->downloads.failed.find(asset.id);
  const std::optional<std::string> failure =
      failed == online->downloads.failed.end() ? std::nullopt : std::optional(failed->second);
  const auto entry = online->thumbnails.map.find(asset.id);
  // True for an entry in whatever state, not just a ready picture. A tile whose entry is not ready
  // stays blank and is not reported again; once a download forgets the entry, the probe comes
  // back.
  const bool known = entry != online->thumbnails.map.end();

  // Ties the hover buttons to the frame: the pointer anywhere over this group reveals them. The
  // asset id keeps one tile's hover from showing another's buttons.
  const std::string group = fmt::format("tile-{}", asset.id);
  const std::string id = mark("tile", asset.id);
  // Fixed in size and kept from shrinking, so that the tiles hold to the grid however long their
  // names are.
  ui::Div frame = ui::div().id(group).relative().flex().flex_none().w(kTileWidth).h(kTileHeight).group(group);
  ui::Div tile = ui::div()
                     .id(id)
                     .relative()
                     .flex()
                     .flex_col()
                     .size_full()
                     .rounded(8)
                     .border(1)
                     .border_colour(ui::rgb(selected ? 0xEDEDED : 0x181818))
                     .overflow_hidden()
                     .cursor(ui::CursorStyle::pointing_hand);
  tile.child(named_mark(id, marks));

  ui::Div picture =
      ui::div().relative().w_full().h(72).bg(ui::rgb(asset.kind == AssetKind::logo ? 0x888888 : 0x171717));
  if (known) {
    if (const auto* ready = std::get_if<online::Thumbnail::Ready>(&entry->second.value)) {
      picture.child(ui::img(ready->path.string()).object_fit(ui::ObjectFit::contain).absolute().inset(0).size_full());
    }
  } else if (online->thumbnails.in_flight < online::Thumbnails::kMostAtOnce) {
    // Only while there is room for another fetch. With the limit reached the tile is drawn without
    // a probe, and gets one in a later drawing when a slot is free.
    picture.child(visibility_probe(asset.id, online->seen, reach).absolute().inset(0).size_full());
  }
  if (std::optional<std::string> length = online::duration_badge(asset.duration)) {
    picture.child(ui::div().absolute().bottom(4).right(4).child(tile_badge(std::move(*length), 0x262626, 0xEDEDED)));
  }
  // A running download comes before an old failure, so a retry shows its progress and not the last
  // error.
  if (downloading) {
    picture.child(
        ui::div().absolute().bottom(4).left(4).max_w(90).child(tile_badge("Downloading\u2026", 0x262626, 0xEDEDED)));
  } else if (failure) {
    picture.child(ui::div().absolute().bottom(4).left(4).max_w(90).child(tile_badge(*failure, 0x3A1414, 0xF87171)));
  }
  // No buttons during a download, since begin_asset would ignore a second gesture for the same
  // asset.
  if (!downloading) {
    // The buttons are part of the tile all along and merely invisible; hovering changes their
    // opacity, so nothing moves when they appear.
    ui::Div buttons = ui::div().absolute().top(4).right(4).flex().flex_row().gap(4).opacity(0).group_hover_style(
        group, ui::StyleRefinement().opacity(1));
    // False comes first, which makes Place the left and strong button, and Insert the plain one
    // after it.
    for (const bool insert : {false, true}) {
      const std::string button_id = mark(insert ? "insert" : "place", asset.id);
      ui::Div button = small_button(button_id, insert ? "Insert" : "Place", !insert).relative();
      button.on_click(reach.on<ui::ClickEvent>(
          [asset_id = asset.id, insert](LibraryView& view, ui::Window& window, LibraryHost& h) {
            // The button sits inside the tile, so without this the same press would also reach the
            // tile's click handler and pick the asset.
            window.stop_propagation();
            place_at_playhead(view, h, asset_id, insert);
          }));
      button.child(named_mark(button_id, marks));
      buttons.child(std::move(button));
    }
    picture.child(std::move(buttons));
  }
  tile.child(std::move(picture));

  ui::Div band = ui::div().padding_x(6).padding_y(4).flex().flex_col();
  band.child(ui::div().w_full().text_size(11).text_colour(ui::rgb(0xEDEDED)).child(ui::text(asset.name).truncate()));
  // The source line is up to the caller; without it the band holds the name alone.
  if (show_source) {
    band.child(ui::div()
                   .w_full()
                   .text_size(9.5f)
                   .text_colour(ui::rgb(0xA1A1A1))
                   .child(ui::text(result.provider_name).truncate()));
  }
  tile.child(std::move(band));

  tile.on_click([reach, shared](const ui::ClickEvent& event, ui::Window&) {
    (void)reach.update([&](LibraryView& view, LibraryHost& h) {
      // A double click does both: its first click arrives with count 1 and picks the asset, its
      // second with count 2 places it. A third also asks to place, which begin_asset ignores while
      // the download is still going.
      if (event.click_count() >= 2) {
        place_at_playhead(view, h, shared->asset.id, false);
      } else {
        view.pick_asset(*shared, h);
      }
    });
  });
  // The badge has room for 90 at most, so the whole failure message goes into a tooltip.
  frame.child(failure ? ui::tooltip(std::move(tile), *failure) : std::move(tile));
  // The drag is attached to the outer frame, so it works with or without the tooltip in between.
  // Its item has the same "asset:" form as the one pick_asset sets.
  return ui::AnyElement(std::move(frame).with_input(ui::on_drag(
      LibraryDrag{"asset:" + asset.id, asset.name}, std::function<ui::AnyElement(const LibraryDrag&)>(drag_ghost))));
}

// The text counterpart of the tile: it reads the same download maps but has no picture, so it
// neither places a probe nor asks for a thumbnail, and it can't be dragged.
ui::AnyElement LibraryView::font_row(const online::Tile& result, bool selected, LibraryHost& host) {
  const Asset& asset = result.asset;
  const std::shared_ptr<controls::NamedMarks> marks = host.marks();
  // Kept alive by the click handler, which runs after this call has returned.
  const auto shared = std::make_shared<const online::Tile>(result);
  const bool downloading = online->downloads.going.find(asset.id) != online->downloads.going.end();
  const auto failed = online->downloads.failed.find(asset.id);
  const std::optional<std::string> failure =
      failed == online->downloads.failed.end() ? std::nullopt : std::optional(failed->second);
  // The same mark form as a tile's, so a result is found by its asset id whether it is drawn as a
  // tile or as a row.
  const std::string id = mark("tile", asset.id);
  ui::Div row = ui::div()
                    .id(id)
                    .relative()
                    .flex()
                    .flex_col()
                    .w_full()
                    .padding_x(8)
                    .padding_y(5)
                    .rounded(6)
                    .cursor(ui::CursorStyle::pointing_hand)
                    .hover_style(ui::StyleRefinement().bg(ui::rgb(0x1F1F1F)));
  if (selected) row.bg(ui::rgb(0x262626));
  row.child(named_mark(id, marks));
  row.child(ui::div().w_full().text_size(12).text_colour(ui::rgb(0xEDEDED)).child(ui::text(asset.name).truncate()));
  // The second line takes the place of the tile's badges: it is worded from the result, the
  // running download and the failure together.
  row.child(ui::div()
                .w_full()
                .text_size(10.5f)
                .text_colour(ui::rgb(0x8A8A8A))
                .child(ui::text(online::font_second_line(result, downloading, failure)).truncate()));
  // A font is used from its card: every click picks, nothing is placed from the row.
  row.on_click(host.reach().on<ui::ClickEvent>(
      [shared](LibraryView& view, ui::Window&, LibraryHost& h) { view.pick_asset(*shared, h); }));
  return ui::AnyElement(std::move(row));
}

}  // namespace corvelin::app::library_view
