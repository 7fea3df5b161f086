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
#include "app/controls/fact.h"
#include "app/controls/named_mark.h"
#include "app/library_tabs/items.h"
#include "app/library_tabs/place.h"
#include "app/library_view/items.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/templates_tab.h"
#include "app/motion_preview/motion_preview.h"
#include "app/open_project/open_project.h"
#include "core/graphic_templates/graphic_template.h"
#include "media/render/graphics/overlays.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {
namespace {

using library_tabs::Item;

// Builds the card from top to bottom out of the item and whatever its kind leads to: previews,
// facts, then buttons that depend on the kind. Each button comes from one helper that also records
// its mark under the button's own id. Click handlers outlive the call that made them, so they hold
// a reach and copies, and ask for the view and the host only when pressed.
ui::Div item_card_button(LibraryHost& host, std::string id, std::string label, bool strong) {
  ui::Div button = small_button(id, std::move(label), strong)
                       .relative()
                       .justify_center()
                       .text_size(12)
                       .padding_top(6)
                       .padding_bottom(6);
  button.child(controls::named_mark(id, host.marks()));
  return button;
}

// Turns a button into one that lands the item. The playhead is read at the press and not while
// drawing, so a card drawn at 0 s and pressed at 2 s lands the item at 2 s. With no project open
// the press does nothing.
ui::Div item_card_lands(ui::Div button, const LibraryReach& reach, std::shared_ptr<const Item> item, bool insert) {
  button.flex_grow();
  button.on_click([reach, item = std::move(item), insert](const ui::ClickEvent&, ui::Window&) {
    (void)reach.update([&](LibraryView& v, LibraryHost& host) {
      const editor::OpenProject* open = host.open_project();
      if (!open) return;
      v.land_item(*item,
                  library_tabs::place::DropSpot{std::nullopt, Time::from_seconds(open->timeline.playhead), insert},
                  host);
    });
  });
  return button;
}

// The picture of a template or an overlay, filling a box 150 high; none without a picture.
std::optional<ui::Div> poster_box(const std::optional<std::filesystem::path>& picture) {
  if (!picture) return std::nullopt;
  // The height is fixed and the picture covers the box, so one of another shape is cropped at the
  // edges and not squeezed.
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

ui::AnyElement LibraryView::library_item_panel(const Item& item, LibraryHost& host) {
  const LibraryReach reach = host.reach();
  // The item arrives by reference and may be gone by the time of a press, so the handlers share
  // this one copy.
  const auto held = std::make_shared<const Item>(item);
  ui::Div card =
      ui::div().id("library-item").relative().flex().flex_col().size_full().padding(12).gap(4).bg(ui::rgb(0x111111));
  card.child(controls::named_mark("library-item", host.marks()));

  const library_tabs::ItemKind::Value& kind = item.kind.value;
  if (const auto* style = std::get_if<library_tabs::ItemKind::CaptionStyle>(&kind)) {
    card.child(ui::div().w_full().margin_bottom(6).child(host.caption_preview(style->preset)));
  }
  // Looked up by the item's id whatever its kind, so it comes on top of any other preview the kind
  // brings.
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
  // Both stay null unless the kind matches and the lookup finds something. The licence row and the
  // saved template's buttons further down depend on them.
  const graphic_templates::GraphicTemplate* graphic = nullptr;
  const overlays::Overlay* overlay = nullptr;
  std::optional<std::filesystem::path> picture;
  if (const auto* tpl = std::get_if<library_tabs::ItemKind::Template>(&kind)) {
    graphic = templates::find(tpl->full_id);
    // An id that is no longer found leaves the card without a picture, but the rest of it is still
    // drawn.
    if (graphic) picture = template_poster(*graphic, host).path;
  } else if (const auto* movie = std::get_if<library_tabs::ItemKind::Overlay>(&kind)) {
    overlay = overlays::find(movie->overlay_id);
    if (overlay) {
      // The moving poster is preferred, and the still one is used only when there is none.
      picture = overlay->moving_poster();
      if (!picture) picture = overlay->poster();
    }
  }
  if (std::optional<ui::Div> poster = poster_box(picture)) card.child(*std::move(poster));

  card.child(ui::div().text_size(13).text_colour(ui::rgb(0xEDEDED)).child(ui::text(item.name)));
  card.child(ui::div().text_size(11.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(item.detail)));
  card.child(controls::fact("Goes on", item.goes_on));
  // Rounded to one decimal: 2.46 shows as "2.5 s". An unknown length shows a dash, so it can't be
  // read as zero.
  card.child(controls::fact("Length", item.length ? fmt::format("{:.1f} s", *item.length) : std::string("\u2014")));
  card.child(controls::fact("From", std::string(item.from)));
  if (overlay) {
    // An overlay with an empty credit gets no licence row at all.
    if (std::string credit = overlay->credit(); !credit.empty())
      card.child(controls::fact("Licence", std::move(credit)));
  }

  ui::Div actions = ui::div().flex().flex_row().gap(6).margin_top(8);
  // Three cases: an item that can't be placed gets Apply alone, a take gets Insert alone, and
  // anything else gets both, with placing as the strong button. The last argument becomes the drop
  // spot's insert flag, so it is true just for the Insert buttons.
  if (!placeable(item.kind)) {
    actions.child(item_card_lands(item_card_button(host, "item-apply", "Apply", true), reach, held, false));
  } else if (std::holds_alternative<library_tabs::ItemKind::Take>(item.kind.value)) {
    actions.child(item_card_lands(item_card_button(host, "item-insert", "Insert", true), reach, held, true));
  } else {
    actions.child(item_card_lands(item_card_button(host, "item-place", "Place at playhead", true), reach, held, false));
    actions.child(item_card_lands(item_card_button(host, "item-insert", "Insert", false), reach, held, true));
  }
  card.child(std::move(actions));

  // Only a saved template can be renamed or deleted. The test for null comes first, as other kinds
  // have no template here.
  if (graphic && graphic->is_saved()) {
    ui::Div saved = ui::div().flex().flex_row().gap(6).margin_top(6);
    ui::Div rename = item_card_button(host, "item-rename", "Rename\u2026", false).flex_grow();
    // Id and name are copied into the handler, so it doesn't rely on the template still being
    // where it was found.
    rename.on_click([reach, id = graphic->full_id(), name = graphic->name](const ui::ClickEvent&, ui::Window&) {
      (void)reach.update([&](LibraryView& v, LibraryHost& h) { v.open_template_rename(id, name, h); });
    });
    ui::Div remove = item_card_button(host, "item-delete", "Delete", false).flex_grow();
    remove.on_click([reach, id = graphic->full_id()](const ui::ClickEvent&, ui::Window&) {
      (void)reach.update([&](LibraryView& v, LibraryHost& h) { v.delete_template(id, h); });
    });
    saved.child(std::move(rename));
    saved.child(std::move(remove));
    card.child(std::move(saved));
  }

  ui::Div back = item_card_button(host, "item-back", "Back to the inspector", false).margin_top(8);
  back.on_click([reach](const ui::ClickEvent&, ui::Window&) {
    (void)reach.update([](LibraryView& v, LibraryHost& h) {
      // Clearing the pick is what sends the inspector back to the selection; the notify after it
      // has the change drawn.
      v.library.library_item.reset();
      h.notify();
    });
  });
  card.child(std::move(back));
  return ui::AnyElement(std::move(card));
}

}  // namespace corvelin::app::library_view
