// The inspector's card of a picked Library item: what it is, how long it runs, where it comes from, and the
// buttons that land it at the playhead or take the inspector back to the selection.

#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/library_tabs/items.h"
#include "app/library_tabs/place.h"
#include "app/library_view/items.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using library_tabs::Item;
using Weak = ui::WeakEntity<Editor>;

ui::Div item_card_button(Editor& e, std::string id, std::string label, bool strong) {
  ui::Div button = library_view::small_button(id, std::move(label), strong)
                       .relative()
                       .justify_center()
                       .text_size(12)
                       .padding_top(6)
                       .padding_bottom(6);
  button.child(named_mark(id, e.marks));
  return button;
}

ui::Div item_card_lands(ui::Div button, const Weak& weak, std::shared_ptr<const Item> item, bool insert) {
  button.flex_grow();
  button.on_click([weak, item = std::move(item), insert](const ui::ClickEvent&, ui::Window&) {
    (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
      const OpenProject* open = e.state.open_project();
      if (!open) return;
      e.land_item(*item, library_tabs::place::DropSpot{std::nullopt, Time::from_seconds(open->timeline.playhead),
                                                       insert},
                  cx);
    });
  });
  return button;
}

}  // namespace

ui::AnyElement Editor::library_item_panel(const Item& item, ui::Context<Editor>& cx) {
  const Weak weak = cx.weak_entity();
  const auto held = std::make_shared<const Item>(item);
  ui::Div card = ui::div().id("library-item").flex().flex_col().size_full().padding(12).gap(4).bg(ui::rgb(0x111111));
  card.child(ui::div().text_size(13).text_colour(ui::rgb(0xEDEDED)).child(ui::text(item.name)));
  card.child(ui::div().text_size(11.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(item.detail)));
  card.child(fact("Goes on", item.goes_on));
  card.child(fact("Length", item.length ? fmt::format("{:.1f} s", *item.length) : std::string("\u2014")));
  card.child(fact("From", std::string(item.from)));

  ui::Div actions = ui::div().flex().flex_row().gap(6).margin_top(8);
  if (!library_view::placeable(item.kind)) {
    actions.child(item_card_lands(item_card_button(*this, "item-apply", "Apply", true), weak, held, false));
  } else if (std::holds_alternative<library_tabs::ItemKind::Take>(item.kind.value)) {
    actions.child(item_card_lands(item_card_button(*this, "item-insert", "Insert", true), weak, held, true));
  } else {
    actions.child(item_card_lands(item_card_button(*this, "item-place", "Place at playhead", true), weak, held, false));
    actions.child(item_card_lands(item_card_button(*this, "item-insert", "Insert", false), weak, held, true));
  }
  card.child(std::move(actions));

  ui::Div back = item_card_button(*this, "item-back", "Back to the inspector", false).margin_top(8);
  back.on_click([weak](const ui::ClickEvent&, ui::Window&) {
    (void)weak.update([](Editor& e, ui::Context<Editor>& c) {
      e.library.library_item.reset();
      c.notify();
    });
  });
  card.child(std::move(back));
  return ui::AnyElement(std::move(card));
}

}  // namespace corvelin::app::editor
