// The "From a page" sheet: the card that asks once before a web page is loaded, then the fields sheet with
// its kind, layout and colour chips. Every handler finds the sheet again and does nothing once it is gone;
// the typed texts stay in their inputs until Capture reads them (page_capture_commit.cpp).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/controls/switches.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/overlays/press_guard.h"
#include "app/editor/overlays/sheets.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/widgets.h"
#include "app/page_capture/page_capture_ui.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/text_input/text_field.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using Weak = ui::WeakEntity<Editor>;
using create::PageSheet;

constexpr const char* kConsentBody =
    "To capture a page, Nimbrello loads it over the network in a separate, private web view that keeps nothing: "
    "no cookies, no history, no logins (pages show as they do logged out). Cookie banners are hidden, never "
    "accepted. The picture and the page's address are saved in your project; export never goes online. You're "
    "asked once.";

ui::Div pc_card(Editor& e, const std::string& id, float width) {
  return marked(ui::div()
                    .id(ui::ElementId(id))
                    .relative()
                    .w(width)
                    .max_w(ui::percent(96))
                    .padding(22)
                    .flex()
                    .flex_col()
                    .gap(10)
                    .rounded(16)
                    .border(1)
                    .border_colour(ui::rgb(0x262626))
                    .bg(ui::rgb(0x111111)),
                id, e);
}

ui::Div pc_line(std::string text, float size, std::uint32_t colour) {
  return ui::div().text_size(size).text_colour(ui::rgb(colour)).child(ui::text(std::move(text)));
}

// A control whose click changes the open sheet, then redraws; nothing once the sheet is gone.
template <class F>
ui::Div pc_clicked(Editor& e, ui::Div element, const std::string& id, const Weak& weak, F f) {
  element.relative().cursor(ui::CursorStyle::pointing_hand);
  element.on_click(on_editor<ui::ClickEvent>(weak, [f](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
    if (!ed.page_capture.sheet) return;
    f(ed, *ed.page_capture.sheet, cx);
    cx.notify();
  }));
  return marked(std::move(element), id, e);
}

template <class F>
ui::Div pc_chip(Editor& e, const std::string& id, std::string label, bool selected, const Weak& weak, F f) {
  return pc_clicked(e, pill(id, std::move(label), selected), id, weak, f);
}

void close_sheet(Editor& e, PageSheet&, ui::Context<Editor>&) { e.page_capture.sheet.reset(); }

std::shared_ptr<ui::TextField> made_input(std::shared_ptr<ui::TextField>& input, const char* placeholder) {
  if (!input) {
    input = std::make_shared<ui::TextField>(false, "");
    input->placeholder = placeholder;
  }
  return input;
}

// A labelled input; Enter in it presses Capture.
ui::Div pc_field(Editor& e, const std::string& id, const char* label, const std::shared_ptr<ui::TextField>& input,
                 const Weak& weak) {
  ui::TextFieldElement field(input, [weak, input](const ui::FieldStep& step, ui::Window& window) {
    (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) {
      bool enter = false;
      for (const ui::FieldEvent& event : step(*input, window)) {
        if (std::holds_alternative<ui::text_input::PressEnter>(event)) enter = true;
      }
      if (enter) ed.commit_page_capture(c);
      c.notify();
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
      .child(marked(stops_left_presses(ui::div().relative().child(
                        controls::sunken(std::move(field).text_size(12.5f).border(1).padding_x(8).h(30)))),
                    id, e));
}

ui::Div pc_chip_row() { return ui::div().flex().flex_row().flex_wrap().items_center().gap(6); }

}  // namespace

void Editor::open_page_capture(ui::Context<Editor>& cx) {
  if (!state.is_open()) return;
  page_capture.sheet = create::new_page_sheet(settings.pageCaptureAllowed == true);
  cx.notify();
}

void Editor::allow_page_loading() {
  settings.pageCaptureAllowed = true;
  save_settings();
  std::fputs("corvelin-app: loading web pages allowed\n", stderr);
  if (page_capture.sheet) page_capture.sheet->asking = false;
}

std::optional<ui::AnyElement> Editor::page_consent_card(ui::Window&, ui::Context<Editor>& cx) {
  if (!page_capture.sheet || !page_capture.sheet->asking) return std::nullopt;
  const Weak weak = cx.weak_entity();
  ui::Div card = pc_card(*this, "page-consent", 440);
  card.child(ui::text("Load a web page?").text_size(17).font_weight(600).text_colour(ui::rgb(0xEDEDED)));
  card.child(pc_line(kConsentBody, 12.5f, 0xA1A1A1));
  card.child(ui::div()
                 .flex()
                 .flex_row()
                 .items_center()
                 .gap(8)
                 .child(privacy_link("page-consent-privacy", cx))
                 .child(ui::div().flex_grow())
                 .child(pc_clicked(*this, button("page-consent-cancel", "Not now", false), "page-consent-cancel", weak,
                                   close_sheet))
                 .child(pc_clicked(*this, button("page-consent-allow", "Allow", true), "page-consent-allow", weak,
                                   [](Editor& ed, PageSheet&, ui::Context<Editor>&) { ed.allow_page_loading(); })));
  return sheet_over(*this, std::move(card), "page-consent-rise", cx);
}

std::optional<ui::AnyElement> Editor::page_fields_sheet(ui::Window&, ui::Context<Editor>& cx) {
  if (!page_capture.sheet || page_capture.sheet->asking) return std::nullopt;
  PageSheet& sheet = *page_capture.sheet;
  const capture_pages::SheetFields& f = sheet.fields;
  const Weak weak = cx.weak_entity();
  const auto url = made_input(sheet.url_input, "https://\u2026");
  const auto quote = made_input(sheet.quote_input, "The words to highlight (optional)");
  const auto width = made_input(sheet.width_input, "1440");
  const auto travel = made_input(sheet.travel_input, "4");
  const auto hold = made_input(sheet.hold_input, "2");

  ui::Div card = pc_card(*this, "page-sheet", 500).max_h(ui::percent(94));
  card.child(ui::text("From a page").text_size(17).font_weight(600).text_colour(ui::rgb(0xEDEDED)));
  card.child(pc_line(f.scroll ? "Scrolls the page to the quote, holds on it and sweeps a marker over it, as a clip. "
                                "Pages load logged out; cookie banners are hidden."
                              : "Shoots the page around the quote at 2\u00d7 and highlights it with a marker sweep. "
                                "Pages load logged out; cookie banners are hidden.",
                     12, 0x8A8A8A));
  card.child(pc_chip_row()
                 .child(pc_chip(*this, "page-kind-still", "Still", !f.scroll, weak,
                                [](Editor&, PageSheet& s, ui::Context<Editor>&) { s.fields.scroll = false; }))
                 .child(pc_chip(*this, "page-kind-scroll", "Scroll", f.scroll, weak,
                                [](Editor&, PageSheet& s, ui::Context<Editor>&) { s.fields.scroll = true; })));
  card.child(pc_field(*this, "page-url", "Address", url, weak));
  card.child(pc_field(*this, "page-quote", "Quote", quote, weak));
  ui::Div width_row = ui::div().flex().flex_row().items_end().gap(10);
  width_row.child(pc_field(*this, "page-width", "Width (px)", width, weak));
  if (!f.scroll) {
    width_row.child(
        pc_chip(*this, "page-full", "Full page", f.full_page, weak,
                [](Editor&, PageSheet& s, ui::Context<Editor>&) { s.fields.full_page = !s.fields.full_page; }));
  }
  card.child(std::move(width_row));
  if (f.scroll) {
    ui::Div start = ui::div().flex().flex_col().gap(4).child(pc_line("Start", 11.5f, 0xA1A1A1));
    start.child(pc_chip_row()
                    .child(pc_chip(*this, "page-start-top", "Top", !f.from_heading, weak,
                                   [](Editor&, PageSheet& s, ui::Context<Editor>&) { s.fields.from_heading = false; }))
                    .child(pc_chip(*this, "page-start-heading", "Heading", f.from_heading, weak,
                                   [](Editor&, PageSheet& s, ui::Context<Editor>&) { s.fields.from_heading = true; })));
    card.child(ui::div()
                   .flex()
                   .flex_row()
                   .items_end()
                   .gap(10)
                   .child(std::move(start))
                   .child(pc_field(*this, "page-travel", "Travel (s)", travel, weak))
                   .child(pc_field(*this, "page-hold", "Hold (s)", hold, weak)));
  }
  card.child(pc_line("Place it", 11.5f, 0xA1A1A1));
  ui::Div slots = pc_chip_row();
  for (const create::SlotChip& slot : create::kSlots) {
    const std::string key(slot.key);
    slots.child(pc_chip(*this, "page-slot-" + key, "Visual \u00b7 " + std::string(slot.label), f.layout == key, weak,
                        [key](Editor&, PageSheet& s, ui::Context<Editor>&) { s.fields.layout = key; }));
  }
  slots.child(pc_chip(*this, "page-slot-broll", "B-roll", !f.layout, weak,
                      [](Editor&, PageSheet& s, ui::Context<Editor>&) { s.fields.layout.reset(); }));
  card.child(std::move(slots));
  card.child(pc_line("Marker", 11.5f, 0xA1A1A1));
  ui::Div colours = pc_chip_row();
  for (const std::string_view name : create::kColours) {
    const std::string colour(name);
    colours.child(pc_chip(*this, "page-colour-" + colour, create::colour_label(colour), f.colour == colour, weak,
                          [colour](Editor&, PageSheet& s, ui::Context<Editor>&) { s.fields.colour = colour; }));
  }
  card.child(std::move(colours));
  if (sheet.error) card.child(pc_line(*sheet.error, 12, 0xD9A38F));
  card.child(
      ui::div()
          .flex()
          .flex_row()
          .justify_end()
          .gap(8)
          .child(pc_clicked(*this, button("page-cancel", "Cancel", false), "page-cancel", weak, close_sheet))
          .child(pc_clicked(*this, button("page-ok", sheet.busy ? "Loading\u2026" : "Capture", true), "page-ok", weak,
                            [](Editor& ed, PageSheet&, ui::Context<Editor>& c) { ed.commit_page_capture(c); })));
  return sheet_over(*this, std::move(card), "page-rise", cx);
}

}  // namespace corvelin::app::editor
