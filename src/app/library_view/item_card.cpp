// The inspector's card of a picked Library item: a preview of it, what it is, how long it runs, where it comes
// from, and the buttons that land it at the playhead, rename or delete a saved template, or take the inspector
// back to the selection.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/ops/graphics/template_library.h"
#include "app/editor/editor.h"
#include "app/editor/inspector_view/caption_styles.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/library_tabs/items.h"
#include "app/library_tabs/place.h"
#include "app/library_view/items.h"
#include "app/library_view/templates_tab.h"
#include "app/motion_preview/motion_preview.h"
#include "core/graphic_templates/graphic_template.h"
#include "media/render/graphics/overlays.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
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
      e.land_item(*item,
                  library_tabs::place::DropSpot{std::nullopt, Time::from_seconds(open->timeline.playhead), insert}, cx);
    });
  });
  return button;
}

// The picture of a template or an overlay, filling a box 150 high; none without a picture.
std::optional<ui::Div> poster_box(const std::optional<std::filesystem::path>& picture) {
  if (!picture) return std::nullopt;
  return ui::div()
      .relative()
      .w_full()
      .h(150)
      .margin_bottom(6)
      .rounded(8)
      .overflow_hidden()
      .bg(ui::rgb(0x1F1F1F))
      .child(ui::img(picture->string()).object_fit(ui::ObjectFit::cover).absolute().inset(0).size_full());
}

}  // namespace

ui::AnyElement Editor::library_item_panel(const Item& item, ui::Context<Editor>& cx) {
  LibraryHostOf host(*this, cx);
  const Weak weak = cx.weak_entity();
  const auto held = std::make_shared<const Item>(item);
  ui::Div card =
      ui::div().id("library-item").relative().flex().flex_col().size_full().padding(12).gap(4).bg(ui::rgb(0x111111));
  card.child(named_mark("library-item", marks));

  const library_tabs::ItemKind::Value& kind = item.kind.value;
  if (const auto* style = std::get_if<library_tabs::ItemKind::CaptionStyle>(&kind)) {
    card.child(ui::div().w_full().margin_bottom(6).child(
        inspector_view::caption_frame(style->preset, 4, 1.4, 0.82, 150, inspector_view::caption_clock(cx))));
  }
  if (const std::optional<motion_preview::PreviewKind> preview = motion_preview::preview_for(item.id)) {
    card.child(ui::div()
                   .relative()
                   .w_full()
                   .h(170)
                   .margin_bottom(6)
                   .rounded(10)
                   .border(1)
                   .border_colour(ui::rgb(0x181818))
                   .overflow_hidden()
                   .child(motion_preview::preview(*preview)));
  }
  const graphic_templates::GraphicTemplate* graphic = nullptr;
  const overlays::Overlay* overlay = nullptr;
  std::optional<std::filesystem::path> picture;
  if (const auto* tpl = std::get_if<library_tabs::ItemKind::Template>(&kind)) {
    graphic = templates::find(tpl->full_id);
    if (graphic) picture = library_view.template_poster(*graphic, host).path;
  } else if (const auto* movie = std::get_if<library_tabs::ItemKind::Overlay>(&kind)) {
    overlay = overlays::find(movie->overlay_id);
    if (overlay) {
      picture = overlay->moving_poster();
      if (!picture) picture = overlay->poster();
    }
  }
  if (std::optional<ui::Div> poster = poster_box(picture)) card.child(*std::move(poster));

  card.child(ui::div().text_size(13).text_colour(ui::rgb(0xEDEDED)).child(ui::text(item.name)));
  card.child(ui::div().text_size(11.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(item.detail)));
  card.child(fact("Goes on", item.goes_on));
  card.child(fact("Length", item.length ? fmt::format("{:.1f} s", *item.length) : std::string("\u2014")));
  card.child(fact("From", std::string(item.from)));
  if (overlay) {
    if (std::string credit = overlay->credit(); !credit.empty()) card.child(fact("Licence", std::move(credit)));
  }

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

  if (graphic && graphic->is_saved()) {
    ui::Div saved = ui::div().flex().flex_row().gap(6).margin_top(6);
    ui::Div rename = item_card_button(*this, "item-rename", "Rename\u2026", false).flex_grow();
    rename.on_click([weak, id = graphic->full_id(), name = graphic->name](const ui::ClickEvent&, ui::Window&) {
      (void)weak.update([&](Editor& e, ui::Context<Editor>& c) {
        with_library(e, c, [&](auto& v, auto& h) { v.open_template_rename(id, name, h); });
      });
    });
    ui::Div remove = item_card_button(*this, "item-delete", "Delete", false).flex_grow();
    remove.on_click([weak, id = graphic->full_id()](const ui::ClickEvent&, ui::Window&) {
      (void)weak.update([&](Editor& e, ui::Context<Editor>& c) {
        with_library(e, c, [&](auto& v, auto& h) { v.delete_template(id, h); });
      });
    });
    saved.child(std::move(rename));
    saved.child(std::move(remove));
    card.child(std::move(saved));
  }

  ui::Div back = item_card_button(*this, "item-back", "Back to the inspector", false).margin_top(8);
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
