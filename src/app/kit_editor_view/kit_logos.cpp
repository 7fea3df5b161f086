// The kit sheet's Logos section: "Add logo…", then the kit's logos, main one first, each with its picture
// (or "SVG"), name, status and the buttons Pick colours, Make main and Remove; and, after Pick colours, the
// four brand colours proposed from that logo with the text contrast's verdict, to take or to drop.

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/kit_section_rules.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_section_parts.h"
#include "app/kit_editor_view/kit_view.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {
namespace {

// The logo drawn to fit a dark tile; a picture still loading or that does not decode leaves the tile bare.
ui::Div logo_tile(const kit_editor::LogoItem& logo) {
  // The size is fixed and flex_none stops the row from squeezing it, so a long logo name shortens
  // itself instead of the tile.
  ui::Div tile = ui::div()
                     .flex()
                     .flex_none()
                     .w(56)
                     .h(40)
                     .rounded(6)
                     .bg(ui::rgb(0x0B0B0B))
                     .items_center()
                     .justify_center()
                     .overflow_hidden();
  // An SVG never reaches the image element; the label stands in for its picture.
  if (kit_editor::is_svg(logo.path)) return tile.child(small_label("SVG"));
  return tile.child(ui::img(logo.path.string()).object_fit(ui::ObjectFit::contain).size_full());
}

// A one-shot change of the open kit editor, as the sheet's buttons make it.
std::function<void(KitEditorView&)> logo_click(std::function<void(kit_editor::KitEditor&)> change) {
  // The sheet may have closed between the draw and the click, so it is looked up when the click
  // arrives, and the change is dropped if there is none. The change takes the open kit editor as
  // an argument for the same reason: it must not hold on to the sheet that was drawn.
  return [change = std::move(change)](KitEditorView& v) {
    if (v.brands.sheet) change(*v.brands.sheet);
  };
}

}  // namespace

ui::AnyElement KitEditorView::kit_logos(const kit_editor::KitEditor& sheet, ui::Window&, KitEditorHost& host) {
  ui::Div column = ui::div().flex().flex_col().gap(10);
  column.child(ui::div().flex().child(kit_file_button(
      "Add logo…", "kit-logo-add", "Add Logo",
      [](kit_editor::KitEditor& k, const std::filesystem::path& path) { k.add_logo(path); }, host)));

  // A local list for this draw. The handlers below outlive it, so they copy the logo's name and
  // never refer to an item.
  const std::vector<kit_editor::LogoItem> logos = sheet.logos();
  if (logos.empty()) {
    column.child(
        small_label("No logos yet. Add a PNG, JPEG, SVG or WebP; more than one is fine, one is the main one."));
  }
  for (const kit_editor::LogoItem& logo : logos) {
    ui::Div row = ui::div()
                      .flex()
                      .flex_row()
                      .items_center()
                      .gap(10)
                      .child(logo_tile(logo))
                      .child(ui::div()
                                 .flex()
                                 .flex_col()
                                 .flex_1()
                                 .min_w(0)
                                 .gap(2)
                                 .child(ui::text(logo.name).text_size(12).text_colour(ui::rgb(0xEDEDED)).truncate())
                                 .child(small_label(std::string(kit_editor::logo_status(logo.main, logo.added)))));
    // A logo is addressed by its name, both in the change and in the mark. A position would not
    // do, since Remove and Make main can change which logo stands where.
    row.child(kit_button("Pick colours", fmt::format("kit-logo-pick-{}", logo.name),
                         logo_click([name = logo.name](kit_editor::KitEditor& k) { k.pick_colours(name); }), host));
    // The main logo has no such button, so a kit with a single main logo shows just Pick colours
    // and Remove.
    if (!logo.main) {
      row.child(kit_button("Make main", fmt::format("kit-logo-main-{}", logo.name),
                           logo_click([name = logo.name](kit_editor::KitEditor& k) { k.make_main(name); }), host));
    }
    row.child(kit_button("Remove", fmt::format("kit-logo-remove-{}", logo.name),
                         logo_click([name = logo.name](kit_editor::KitEditor& k) { k.remove_logo(name); }), host));
    column.child(std::move(row));
  }

  // The box is there as long as the sheet holds a proposal. `colours` refers into that proposal,
  // so it is used for drawing and captured by no handler: both buttons below can end the proposal.
  if (sheet.proposal) {
    const kit_colours::LogoColours& colours = sheet.proposal->colours;
    ui::Div box = ui::div()
                      .flex()
                      .flex_col()
                      .gap(8)
                      .padding(12)
                      .rounded(10)
                      .bg(ui::rgb(0x171717))
                      .child(ui::text(fmt::format("Colours from {}", sheet.proposal->logo))
                                 .text_size(12)
                                 .text_colour(ui::rgb(0xEDEDED)));
    ui::Div swatches = ui::div().flex().flex_row().gap(12);
    // Pointers spare copying the four strings, and the array fixes the order in which the swatches
    // appear.
    const std::pair<const char*, const std::string*> roles[] = {{"Accent", &colours.accent},
                                                                {"Background", &colours.background},
                                                                {"Surface", &colours.surface},
                                                                {"Text", &colours.text}};
    for (const auto& [role, hex] : roles) {
      // The role and the hex text share one label on two lines, for example "Accent" above
      // "#2255DD", and the same hex text gives the swatch its colour.
      swatches.child(ui::div()
                         .flex()
                         .flex_col()
                         .gap(4)
                         .child(ui::div().w(40).h(24).rounded(6).bg(rgba_of(*hex)))
                         .child(small_label(fmt::format("{}\n{}", role, *hex))));
    }
    box.child(std::move(swatches));
    box.child(small_label(kit_editor::proposal_contrast_line(colours.contrast)));
    for (const std::string& note : colours.notes) box.child(small_label(note));
    ui::Div use = controls::primary_button("kit-proposal-use", "Use these colours", std::nullopt);
    // This button is built from primary_button and not kit_button, so it brings its own check for
    // an open sheet, its own notify after the change, and its mark through kit_marked below.
    // Without the notify the view would not be told here that the proposal has been used.
    use.on_click(host.reach().on<ui::ClickEvent>([](KitEditorView& v, ui::Window&, KitEditorHost& h) {
      if (!v.brands.sheet) return;
      v.brands.sheet->use_proposal();
      h.notify();
    }));
    // "Use these colours" hands the proposal to the kit through use_proposal, while "Not these"
    // just empties it and touches no colour of the kit.
    box.child(ui::div()
                  .flex()
                  .flex_row()
                  .gap(8)
                  .child(kit_marked(host, std::move(use), "kit-proposal-use"))
                  .child(kit_button("Not these", "kit-proposal-dismiss",
                                    logo_click([](kit_editor::KitEditor& k) { k.proposal.reset(); }), host)));
    column.child(std::move(box));
  }
  return ui::AnyElement(std::move(column));
}

}  // namespace corvelin::app::kit_editor_view
