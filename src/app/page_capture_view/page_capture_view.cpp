// The "From a page" sheet: the card that asks once before a web page is loaded, then the fields sheet with
// its kind, layout and colour chips. Every handler finds the sheet again and does nothing once it is gone;
// the typed texts stay in their inputs until Capture reads them (page_capture_commit.cpp).

#include "app/page_capture_view/page_capture_view.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/controls/buttons.h"
#include "app/controls/named_mark.h"
#include "app/controls/pill.h"
#include "app/controls/press_guard.h"
#include "app/controls/sheet_card.h"
#include "app/controls/switches.h"
#include "app/page_capture_view/page_capture_host.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/text_input/text_field.h"
#include "ui/window/window.h"

namespace corvelin::app::page_capture_view {
namespace {

using create::PageSheet;

constexpr const char* kConsentBody =
    "To capture a page, Nimbrello loads it over the network in a separate, private web view that keeps nothing: "
    "no cookies, no history, no logins (pages show as they do logged out). Cookie banners are hidden, never "
    "accepted. The picture and the page's address are saved in your project; export never goes online. You're "
    "asked once.";

// The element with the named mark of `id` as its last child, so each layout records its bounds.
ui::Div pc_marked(ui::Div element, const std::string& id, PageCaptureHost& host) {
  element.child(controls::named_mark(id, host.marks()));
  return element;
}

// The card and its mark share one id, so a script finds the card under the same name.
ui::Div pc_card(PageCaptureHost& host, const std::string& id, float width) {
  return pc_marked(controls::sheet_card(id, width, 10), id, host);
}

ui::Div pc_line(std::string text, float size, std::uint32_t colour) {
  return ui::div().text_size(size).text_colour(ui::rgb(colour)).child(ui::text(std::move(text)));
}

// A control whose click changes the open sheet, then redraws; nothing once the sheet is gone.
template <class F>
ui::Div pc_clicked(PageCaptureHost& host, ui::Div element, const std::string& id, F f) {
  element.relative().cursor(ui::CursorStyle::pointing_hand);
  // The handler keeps a copy of `f` and a reach, never a pointer to the sheet, because the sheet
  // can close between the drawing and the click.
  element.on_click(host.reach().on<ui::ClickEvent>([f](PageCaptureView& v, ui::Window&, PageCaptureHost& h) {
    if (!v.ui.sheet) return;
    // `f` may reset the sheet, as close_sheet does, so the reference passed to it must not be used
    // after this call.
    f(v, *v.ui.sheet, h);
    // The redraw is asked for here, so the small chip handlers below only change a field.
    h.notify();
  }));
  return pc_marked(std::move(element), id, host);
}

// `selected` is fixed when the chip is drawn; after a click the redraw from pc_clicked builds the
// chip again with its new state.
template <class F>
ui::Div pc_chip(PageCaptureHost& host, const std::string& id, std::string label, bool selected, F f) {
  return pc_clicked(host, controls::pill(id, std::move(label), selected), id, f);
}

// Has the handler shape pc_clicked expects. It drops the sheet with its typed texts but doesn't
// stop a running capture, whose answer still reaches apply_capture.
void close_sheet(PageCaptureView& v, PageSheet&, PageCaptureHost&) { v.ui.sheet.reset(); }

// Takes the sheet's own pointer by reference, so the input made on the first drawing is stored
// there and found again on the next. Making a new one per drawing would lose the typed text. An
// input that is already set is returned as it is, without this placeholder.
std::shared_ptr<ui::TextField> made_input(std::shared_ptr<ui::TextField>& input, const char* placeholder) {
  if (!input) {
    input = std::make_shared<ui::TextField>(false, "");
    input->placeholder = placeholder;
  }
  return input;
}

// A labelled input; Enter in it presses Capture.
ui::Div pc_field(PageCaptureHost& host, const std::string& id, const char* label,
                 const std::shared_ptr<ui::TextField>& input) {
  // The callback shares ownership of the input, so it stays alive through a step even if the sheet
  // has been closed meanwhile.
  ui::TextFieldElement field(input, [reach = host.reach(), input](const ui::FieldStep& step, ui::Window& window) {
    (void)reach.update([&](PageCaptureView& v, PageCaptureHost& h) {
      // Enter is only noted in the loop and acted on after it, so a step with several events
      // commits at most once, and after the whole step has been applied to the buffer that commit
      // reads.
      bool enter = false;
      for (const ui::FieldEvent& event : step(*input, window)) {
        if (std::holds_alternative<ui::text_input::PressEnter>(event)) enter = true;
      }
      if (enter) v.commit(h);
      // Asked for without Enter too, so that plain typing is redrawn.
      h.notify();
    });
  });
  return ui::div()
      .flex()
      .flex_col()
      .gap(4)
      .flex_grow()
      .flex_shrink()
      .flex_basis(0)
      .min_w(0)
      .child(pc_line(label, 11.5f, 0xA1A1A1))
      .child(pc_marked(controls::stops_left_presses(ui::div().relative().child(
                           controls::sunken(std::move(field).text_size(12.5f).border(1).padding_x(8).h(30)))),
                       id, host));
}

// Chips that don't fit the card's width wrap to a further line, which the five layouts with B-roll
// and the six colours may need.
ui::Div pc_chip_row() { return ui::div().flex().flex_row().flex_wrap().items_center().gap(6); }

}  // namespace

// Replaces a sheet that is already open, with its texts. Without an open project it does nothing,
// since a capture would have nowhere to go.
void PageCaptureView::open(PageCaptureHost& host) {
  if (!host.opening()) return;
  ui.sheet = create::new_page_sheet(host.pages_allowed());
  host.notify();
}

// Doesn't ask for a redraw itself: the Allow button's handler in pc_clicked does so afterwards.
// Another caller has to call notify() on its own.
void PageCaptureView::allow_loading(PageCaptureHost& host) {
  host.allow_pages();
  std::fputs("corvelin-app: loading web pages allowed\n", stderr);
  if (ui.sheet) ui.sheet->asking = false;
}

// Returns a card only while `asking` is true and fields_sheet only while it is false, so at most
// one of the two is drawn.
std::optional<ui::Div> PageCaptureView::consent_card(PageCaptureHost& host) {
  if (!ui.sheet || !ui.sheet->asking) return std::nullopt;
  ui::Div card = pc_card(host, "page-consent", 440);
  card.child(ui::text("Load a web page?").text_size(17).font_weight(600).text_colour(ui::rgb(0xEDEDED)));
  card.child(pc_line(kConsentBody, 12.5f, 0xA1A1A1));
  card.child(ui::div()
                 .flex()
                 .flex_row()
                 .items_center()
                 .gap(8)
                 .child(host.privacy_link("page-consent-privacy"))
                 .child(ui::div().flex_grow())
                 .child(pc_clicked(host, controls::button("page-consent-cancel", "Not now", false),
                                   "page-consent-cancel", close_sheet))
                 .child(pc_clicked(host, controls::button("page-consent-allow", "Allow", true), "page-consent-allow",
                                   [](PageCaptureView& v, PageSheet&, PageCaptureHost& h) { v.allow_loading(h); })));
  return card;
}

// Drawing has a lasting effect here: the first call makes the sheet's inputs, which commit later
// reads.
std::optional<ui::Div> PageCaptureView::fields_sheet(PageCaptureHost& host) {
  if (!ui.sheet || ui.sheet->asking) return std::nullopt;
  PageSheet& sheet = *ui.sheet;
  const capture_pages::SheetFields& f = sheet.fields;
  // All five are made whichever kind is chosen, so Travel and Hold keep their texts while Still
  // hides them. The placeholders are hints, not values: a Width left alone reaches commit as an
  // empty text, not as "1440".
  const auto url = made_input(sheet.url_input, "https://\u2026");
  const auto quote = made_input(sheet.quote_input, "The words to highlight (optional)");
  const auto width = made_input(sheet.width_input, "1440");
  const auto travel = made_input(sheet.travel_input, "4");
  const auto hold = made_input(sheet.hold_input, "2");

  ui::Div card = pc_card(host, "page-sheet", 500).max_h(ui::percent(94));
  card.child(ui::text("From a page").text_size(17).font_weight(600).text_colour(ui::rgb(0xEDEDED)));
  card.child(pc_line(f.scroll ? "Scrolls the page to the quote, holds on it and sweeps a marker over it, as a clip. "
                                "Pages load logged out; cookie banners are hidden."
                              : "Shoots the page around the quote at 2\u00d7 and highlights it with a marker sweep. "
                                "Pages load logged out; cookie banners are hidden.",
                     12, 0x8A8A8A));
  // These two set the kind instead of toggling it, so pressing the lit chip changes nothing and
  // exactly one is lit.
  card.child(pc_chip_row()
                 .child(pc_chip(host, "page-kind-still", "Still", !f.scroll,
                                [](PageCaptureView&, PageSheet& s, PageCaptureHost&) { s.fields.scroll = false; }))
                 .child(pc_chip(host, "page-kind-scroll", "Scroll", f.scroll,
                                [](PageCaptureView&, PageSheet& s, PageCaptureHost&) { s.fields.scroll = true; })));
  card.child(pc_field(host, "page-url", "Address", url));
  card.child(pc_field(host, "page-quote", "Quote", quote));
  ui::Div width_row = ui::div().flex().flex_row().items_end().gap(10);
  width_row.child(pc_field(host, "page-width", "Width (px)", width));
  // Only a still offers the full page. The flag isn't cleared when the chip is hidden, so it is
  // back as it was on a return to Still.
  if (!f.scroll) {
    width_row.child(
        pc_chip(host, "page-full", "Full page", f.full_page,
                [](PageCaptureView&, PageSheet& s, PageCaptureHost&) { s.fields.full_page = !s.fields.full_page; }));
  }
  card.child(std::move(width_row));
  // The Start column has no grow of its own, so it keeps the width of its chips, while the two
  // fields, which grow from a basis of 0, share the rest of the row equally.
  if (f.scroll) {
    ui::Div start = ui::div().flex().flex_col().gap(4).child(pc_line("Start", 11.5f, 0xA1A1A1));
    start.child(
        pc_chip_row()
            .child(pc_chip(host, "page-start-top", "Top", !f.from_heading,
                           [](PageCaptureView&, PageSheet& s, PageCaptureHost&) { s.fields.from_heading = false; }))
            .child(pc_chip(host, "page-start-heading", "Heading", f.from_heading,
                           [](PageCaptureView&, PageSheet& s, PageCaptureHost&) { s.fields.from_heading = true; })));
    card.child(ui::div()
                   .flex()
                   .flex_row()
                   .items_end()
                   .gap(10)
                   .child(std::move(start))
                   .child(pc_field(host, "page-travel", "Travel (s)", travel))
                   .child(pc_field(host, "page-hold", "Hold (s)", hold)));
  }
  card.child(pc_line("Place it", 11.5f, 0xA1A1A1));
  ui::Div slots = pc_chip_row();
  for (const create::SlotChip& slot : create::kSlots) {
    // An owned string serves the id, the comparison and the handler. For "visual-split" the id is
    // "page-slot-visual-split", and a click stores "visual-split" as the layout. With B-roll
    // chosen the layout is empty and equals no key, so none of these chips is lit.
    const std::string key(slot.key);
    slots.child(pc_chip(host, "page-slot-" + key, "Visual \u00b7 " + std::string(slot.label), f.layout == key,
                        [key](PageCaptureView&, PageSheet& s, PageCaptureHost&) { s.fields.layout = key; }));
  }
  // B-roll is the absence of a layout, so its handler empties the optional; an empty string would
  // count as a layout and leave this chip unlit.
  slots.child(pc_chip(host, "page-slot-broll", "B-roll", !f.layout,
                      [](PageCaptureView&, PageSheet& s, PageCaptureHost&) { s.fields.layout.reset(); }));
  card.child(std::move(slots));
  card.child(pc_line("Marker", 11.5f, 0xA1A1A1));
  ui::Div colours = pc_chip_row();
  for (const std::string_view name : create::kColours) {
    // Works like the layout chips, but a colour is always set, so there is no chip for "none".
    const std::string colour(name);
    colours.child(pc_chip(host, "page-colour-" + colour, create::colour_label(colour), f.colour == colour,
                          [colour](PageCaptureView&, PageSheet& s, PageCaptureHost&) { s.fields.colour = colour; }));
  }
  card.child(std::move(colours));
  // The refusal stays through chip clicks and typing until a later Capture passes its checks or a
  // new sheet replaces this one.
  if (sheet.error) card.child(pc_line(*sheet.error, 12, 0xD9A38F));
  // Both buttons keep their handlers while a capture runs: Cancel still closes the sheet, and a
  // press on the button now reading "Loading…" ends at the busy guard in commit.
  card.child(
      ui::div()
          .flex()
          .flex_row()
          .justify_end()
          .gap(8)
          .child(pc_clicked(host, controls::button("page-cancel", "Cancel", false), "page-cancel", close_sheet))
          .child(pc_clicked(host, controls::button("page-ok", sheet.busy ? "Loading\u2026" : "Capture", true),
                            "page-ok", [](PageCaptureView& v, PageSheet&, PageCaptureHost& h) { v.commit(h); })));
  return card;
}

}  // namespace corvelin::app::page_capture_view
