// The asset card: picking a result shows it in the inspector and loads its licence in the background (a
// late answer for an earlier pick is dropped); the card says what the asset is, where it comes from, its
// licence and credit, and offers the actions that download it and put it to use.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/fact.h"
#include "app/controls/named_mark.h"
#include "app/library_tabs/online/asset_words.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_ui/library_ui.h"
#include "app/library_view/items.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/online/online_shared.h"
#include "app/open_project/open_project.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {

namespace {

namespace online = library_tabs::online;
using controls::fact;
using controls::named_mark;

// Makes the buttons of the card, both those that start a download and the plain ones. The id names
// the element and its mark alike, so it has to be unique within the card; a test can find the
// button by it.
ui::Div card_button(const std::shared_ptr<controls::NamedMarks>& marks, const std::string& id, std::string label,
                    bool strong) {
  ui::Div button = small_button(id, std::move(label), strong)
                       .relative()
                       .justify_center()
                       .text_size(12)
                       .padding_top(6)
                       .padding_bottom(6);
  button.child(named_mark(id, marks));
  return button;
}

// Runs the gesture's download of the picked asset; the gesture is made when the button is pressed.
template <class MakeGesture>
ui::Div card_starts(ui::Div button, const LibraryReach& reach, std::string id, MakeGesture make) {
  // An empty gesture starts nothing. That covers a project closed between the drawing of the
  // button and the press.
  button.on_click(reach.on<ui::ClickEvent>(
      [id = std::move(id), make = std::move(make)](LibraryView& view, ui::Window&, LibraryHost& host) {
        if (std::optional<online::Gesture> gesture = make(host)) view.begin_asset(id, *gesture, host);
      }));
  return button;
}

// Reads the playhead at the moment of the call, so a press uses where it stands then and not where
// it stood when the card was drawn. Empty when no project is open.
std::optional<online::Gesture> card_playhead(LibraryHost& host, bool insert) {
  const editor::OpenProject* open = host.open_project();
  if (!open) return std::nullopt;
  return online::Gesture{
      online::Gesture::Place{std::nullopt, online::playhead_flicks(open->timeline.playhead), insert}};
}

}  // namespace

void LibraryView::pick_asset(const online::Tile& tile, LibraryHost& host) {
  // Remembers the timeline selection as it was at the pick. With no project open the earlier value
  // stays.
  if (const editor::OpenProject* open = host.open_project()) library.picked_selection = open->timeline.selection;
  // Also the ticket for the late answer below. An asset with id "p1" becomes "asset:p1", the same
  // form that a tile's drag carries.
  const std::string item = "asset:" + tile.asset.id;
  library.library_item = item;
  // Filled from the tile at once, with the loaded part empty, so the card can be drawn before the
  // licence arrives.
  online->details = online::AssetDetails{tile, std::nullopt};
  // Only uses a library that is already open. Without one no details are loaded and the card keeps
  // what the tile knew.
  if (std::shared_ptr<AssetLibrary> library_handle = online_library_slot.library) {
    // The background step holds its own share of the library and its own copy of the tile, since
    // the caller's reference may be gone by the time it runs.
    library_online_view::run_step(
        host, [library_handle, tile] { return online::run_details(library_handle, tile); },
        [item](LibraryView& view, online::AssetDetails details, LibraryHost& h) {
          // Pick A, then B: when A's answer comes, the item is "asset:B" and the answer is
          // dropped. After the back button the item is empty, which also differs, so a late answer
          // does not refill the card.
          if (view.library.library_item != item) return;  // another pick since
          view.online->details = std::move(details);
          h.notify();
        });
  }
  host.notify();
}

// Builds the card afresh from the picked details and the download maps, keeping no state of its
// own. Whoever changes either must notify the host for the card to follow.
ui::AnyElement LibraryView::asset_panel(LibraryHost& host) {
  const LibraryReach reach = host.reach();
  const std::shared_ptr<controls::NamedMarks> marks = host.marks();
  ui::Div card = ui::div().id("library-asset").flex().flex_col().size_full().padding(12).gap(4).bg(ui::rgb(0x111111));
  card.child(named_mark("library-asset", marks));
  // Before the first pick there is nothing to describe, so the card is drawn empty, without even
  // the back button.
  if (!online->details) return ui::AnyElement(std::move(card));
  const online::AssetDetails& details = *online->details;
  const Asset& asset = details.tile.asset;
  const online::CardWords words = online::card_words(details);

  card.child(ui::div().text_size(13).text_colour(ui::rgb(0xEDEDED)).child(ui::text(asset.name)));
  // The summary can be present and still be an empty string; both cases leave the line out.
  if (asset.summary && !asset.summary->empty()) {
    card.child(ui::div().text_size(11.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(*asset.summary)));
  }
  card.child(fact("Source", details.tile.provider_name));
  card.child(fact("Licence", words.licence));
  if (words.credit) {
    card.child(
        ui::div()
            .id("asset-credit")
            .flex()
            .flex_col()
            .margin_top(4)
            .child(ui::div().text_size(10.5f).text_colour(ui::rgb(0xA1A1A1)).child(ui::text(words.credit->first)))
            .child(ui::div().text_size(11.5f).text_colour(ui::rgb(0xEDEDED)).child(ui::text(words.credit->second))));
  }
  if (std::optional<std::string> length = online::duration_badge(asset.duration)) card.child(fact("Length", *length));
  const bool downloading = online->downloads.going.contains(asset.id);
  // A failure is shown above the actions and does not replace them, so the user can try again from
  // the same card.
  if (const auto failed = online->downloads.failed.find(asset.id); failed != online->downloads.failed.end()) {
    card.child(
        ui::div().id("asset-failure").text_size(11.5f).text_colour(ui::rgb(0xF87171)).child(ui::text(failed->second)));
  }

  ui::Div actions = ui::div().flex().flex_row().flex_wrap().gap(6).margin_top(8);
  if (downloading) {
    // No buttons while the asset is downloading, so a second gesture can't be chosen here; the row
    // added further down stays empty.
    card.child(library_online_view::note_line("Downloading\u2026"));
  } else if (asset.kind != AssetKind::font) {
    actions.child(card_starts(card_button(marks, "asset-place", "Place at playhead", true).flex_grow(), reach, asset.id,
                              [](LibraryHost& h) { return card_playhead(h, false); }));
    actions.child(card_starts(card_button(marks, "asset-insert", "Insert", false).flex_grow(), reach, asset.id,
                              [](LibraryHost& h) { return card_playhead(h, true); }));
  } else {
    std::vector<std::string> targets;
    // The targets stay empty without a project or its snapshot, and the card then offers only the
    // first of the two font buttons.
    if (const editor::OpenProject* open = host.open_project(); open && open->snapshot)
      targets = online::font_targets(*open->snapshot, open->timeline.selection);
    // Changes the label only. The gesture is Add either way, and the job behind it goes through
    // the same steps.
    const bool stored = asset.state == AssetState::original || asset.state == AssetState::normalised;
    // Strong only when there is nothing to use the font on, so one of the two font buttons stands
    // out: with a title selected, this one is plain and "Use on selection" is strong.
    actions.child(card_starts(
        card_button(marks, "asset-download", stored ? "Add to this project" : "Download", targets.empty()), reach,
        asset.id, [](LibraryHost&) { return std::optional(online::Gesture{online::Gesture::Add{}}); }));
    if (!targets.empty()) {
      // The targets are copied when the card is drawn, unlike the playhead, which is read at the
      // press. The button acts on the selection the card was drawn for.
      actions.child(card_starts(
          card_button(marks, "asset-use", "Use on selection", true), reach, asset.id,
          [targets](LibraryHost&) { return std::optional(online::Gesture{online::Gesture::UseFont{targets}}); }));
    }
  }
  card.child(std::move(actions));

  if (words.page) {
    ui::Div page = card_button(marks, "asset-page", "Open its page", false).margin_top(6);
    // The address is copied into the handler because the words live only as long as this drawing.
    page.on_click(reach.on<ui::ClickEvent>([address = *words.page](LibraryView&, ui::Window&, LibraryHost& h) {
      library_online_view::open_page(h, address);
    }));
    card.child(std::move(page));
  }
  ui::Div back = card_button(marks, "asset-back", "Back to the inspector", false).margin_top(8);
  back.on_click(reach.on<ui::ClickEvent>([](LibraryView& view, ui::Window&, LibraryHost& h) {
    // Clears the picked item but leaves the details in place; the next pick overwrites them.
    view.library.library_item.reset();
    h.notify();
  }));
  card.child(std::move(back));
  return ui::AnyElement(std::move(card));
}

}  // namespace corvelin::app::library_view
