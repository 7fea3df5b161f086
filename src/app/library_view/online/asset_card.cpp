// The asset card: picking a result shows it in the inspector and loads its licence in the background (a
// late answer for an earlier pick is dropped); the card says what the asset is, where it comes from, its
// licence and credit, and offers the actions that download it and put it to use.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/library_tabs/online/asset_words.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/library_ui/library_ui.h"
#include "app/library_view/items.h"
#include "app/library_view/online/online_view.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

namespace {

namespace online = library_tabs::online;
using Weak = ui::WeakEntity<Editor>;

ui::Div card_button(Editor& e, const std::string& id, std::string label, bool strong) {
  ui::Div button = library_view::small_button(id, std::move(label), strong)
                       .relative()
                       .justify_center()
                       .text_size(12)
                       .padding_top(6)
                       .padding_bottom(6);
  button.child(named_mark(id, e.marks));
  return button;
}

// Runs the gesture's download of the picked asset; the gesture is made when the button is pressed.
template <class MakeGesture>
ui::Div card_starts(ui::Div button, const Weak& weak, std::string id, MakeGesture make) {
  button.on_click([weak, id = std::move(id), make = std::move(make)](const ui::ClickEvent&, ui::Window&) {
    (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
      if (std::optional<online::Gesture> gesture = make(e)) e.begin_asset(id, *gesture, cx);
    });
  });
  return button;
}

std::optional<online::Gesture> card_playhead(const Editor& e, bool insert) {
  const OpenProject* open = e.state.open_project();
  if (!open) return std::nullopt;
  return online::Gesture{online::Gesture::Place{std::nullopt, online::playhead_flicks(open->timeline.playhead), insert}};
}

}  // namespace

void Editor::pick_asset(const online::Tile& tile, ui::Context<Editor>& cx) {
  if (const OpenProject* open = state.open_project()) library_view.library.picked_selection = open->timeline.selection;
  const std::string item = "asset:" + tile.asset.id;
  library_view.library.library_item = item;
  library_view.online->details = online::AssetDetails{tile, std::nullopt};
  if (std::shared_ptr<AssetLibrary> library_handle = library_view.online_library_slot.library) {
    library_online_view::run_step(
        cx, [library_handle, tile] { return online::run_details(library_handle, tile); },
        [item](Editor& e, online::AssetDetails details, ui::Context<Editor>& c) {
          if (e.library_view.library.library_item != item) return;  // another pick since
          e.library_view.online->details = std::move(details);
          c.notify();
        });
  }
  cx.notify();
}

ui::AnyElement Editor::asset_panel(ui::Context<Editor>& cx) {
  const Weak weak = cx.weak_entity();
  ui::Div card = ui::div().id("library-asset").flex().flex_col().size_full().padding(12).gap(4).bg(ui::rgb(0x111111));
  card.child(named_mark("library-asset", marks));
  if (!library_view.online->details) return ui::AnyElement(std::move(card));
  const online::AssetDetails& details = *library_view.online->details;
  const Asset& asset = details.tile.asset;
  const online::CardWords words = online::card_words(details);

  card.child(ui::div().text_size(13).text_colour(ui::rgb(0xEDEDED)).child(ui::text(asset.name)));
  if (asset.summary && !asset.summary->empty()) {
    card.child(ui::div().text_size(11.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(*asset.summary)));
  }
  card.child(fact("Source", details.tile.provider_name));
  card.child(fact("Licence", words.licence));
  if (words.credit) {
    card.child(ui::div()
                   .id("asset-credit")
                   .flex()
                   .flex_col()
                   .margin_top(4)
                   .child(ui::div().text_size(10.5f).text_colour(ui::rgb(0xA1A1A1)).child(ui::text(words.credit->first)))
                   .child(ui::div().text_size(11.5f).text_colour(ui::rgb(0xEDEDED)).child(ui::text(words.credit->second))));
  }
  if (std::optional<std::string> length = online::duration_badge(asset.duration)) card.child(fact("Length", *length));
  const bool downloading = library_view.online->downloads.going.contains(asset.id);
  if (const auto failed = library_view.online->downloads.failed.find(asset.id);
      failed != library_view.online->downloads.failed.end()) {
    card.child(ui::div().id("asset-failure").text_size(11.5f).text_colour(ui::rgb(0xF87171)).child(ui::text(failed->second)));
  }

  ui::Div actions = ui::div().flex().flex_row().flex_wrap().gap(6).margin_top(8);
  if (downloading) {
    card.child(library_online_view::note_line("Downloading\u2026"));
  } else if (asset.kind != AssetKind::font) {
    actions.child(card_starts(card_button(*this, "asset-place", "Place at playhead", true).flex_grow(), weak, asset.id,
                         [](const Editor& e) { return card_playhead(e, false); }));
    actions.child(card_starts(card_button(*this, "asset-insert", "Insert", false).flex_grow(), weak, asset.id,
                         [](const Editor& e) { return card_playhead(e, true); }));
  } else {
    std::vector<std::string> targets;
    if (const OpenProject* open = state.open_project(); open && open->snapshot)
      targets = online::font_targets(*open->snapshot, open->timeline.selection);
    const bool stored = asset.state == AssetState::original || asset.state == AssetState::normalised;
    actions.child(card_starts(card_button(*this, "asset-download", stored ? "Add to this project" : "Download", targets.empty()),
                         weak, asset.id,
                         [](const Editor&) { return std::optional(online::Gesture{online::Gesture::Add{}}); }));
    if (!targets.empty()) {
      actions.child(card_starts(card_button(*this, "asset-use", "Use on selection", true), weak, asset.id,
                           [targets](const Editor&) {
                             return std::optional(online::Gesture{online::Gesture::UseFont{targets}});
                           }));
    }
  }
  card.child(std::move(actions));

  if (words.page) {
    ui::Div page = card_button(*this, "asset-page", "Open its page", false).margin_top(6);
    page.on_click([weak, address = *words.page](const ui::ClickEvent&, ui::Window&) {
      (void)weak.update([&](Editor& e, ui::Context<Editor>&) { library_online_view::open_page(e, address); });
    });
    card.child(std::move(page));
  }
  ui::Div back = card_button(*this, "asset-back", "Back to the inspector", false).margin_top(8);
  back.on_click([weak](const ui::ClickEvent&, ui::Window&) {
    (void)weak.update([](Editor& e, ui::Context<Editor>& c) {
      e.library_view.library.library_item.reset();
      c.notify();
    });
  });
  card.child(std::move(back));
  return ui::AnyElement(std::move(card));
}

}  // namespace corvelin::app::editor
