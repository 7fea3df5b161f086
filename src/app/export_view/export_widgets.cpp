/*
 * Builds the small styled elements the export views are put together from: captions, buttons,
 * labelled rows, marks and lists of text lines. The functions keep no state and most return an
 * open `ui::Div`, so a caller can go on chaining style, children or handlers. Lists of lines take
 * one path: a text is cut by `split_lines` where needed, then `rows_of` gives each string a row
 * through `row_of`, styled by a `RowLook`.
 */
#include "app/export_view/export_widgets.h"

#include <optional>
#include <utility>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/section_title.h"
#include "app/shell/fonts.h"
#include "core/text/unicode_text.h"
#include "ui/elements/text_element.h"
#include "ui/input/cursor_style.h"
#include "ui/style/style.h"

namespace corvelin::app::exporting {
namespace {

constexpr std::uint32_t kGrey = 0x8A8A8A;
constexpr std::uint32_t kDim = 0x4D4D4D;
constexpr std::uint32_t kWarm = 0xF0D48A;

ui::Div mono(std::string text, float size) {
  return ui::div().font_family(std::string(fonts::kMonospaceFamily)).text_size(size).child(ui::text(std::move(text)));
}

// How a row of text looks: its size (0: inherited), its line height (none: the size's own), its colour
// (none: inherited) and the least height of the row.
struct RowLook {
  // The row functions at the end of the file fill these fields by position, so a change of their
  // order has to be made there too.
  float size = 0;
  std::optional<float> line_height;
  std::optional<std::uint32_t> colour;
  std::optional<float> min_height;
};

// Sets just the properties the look names. Whatever is left out comes from the element the row is
// placed in.
ui::AnyElement row_of(std::string text, const RowLook& look) {
  ui::Div row = ui::div();
  if (look.size > 0) row.text_size(look.size);
  if (look.line_height) row.line_height(*look.line_height);
  if (look.colour) row.text_colour(ui::rgb(*look.colour));
  if (look.min_height) row.min_h(*look.min_height);
  return ui::AnyElement(std::move(row).child(ui::text(std::move(text))));
}

std::vector<ui::AnyElement> rows_of(const std::vector<std::string>& texts, const RowLook& look) {
  std::vector<ui::AnyElement> rows;
  rows.reserve(texts.size());
  for (const std::string& text : texts) rows.push_back(row_of(text, look));
  return rows;
}

}  // namespace

ui::Div hint(std::string text) {
  return ui::div().text_size(11).line_height(15).text_colour(ui::rgb(kGrey)).child(ui::text(std::move(text)));
}

ui::Div stat(std::string_view label, std::string value) {
  return ui::div()
      .flex()
      .flex_col()
      .gap(3)
      .child(mono(to_upper(label), 10).text_colour(ui::rgb(kDim)))
      .child(mono(std::move(value), 14));
}

ui::Div over(std::string_view text) { return controls::section_title(text); }

ui::Div group(std::string_view title) {
  return ui::div().padding_top(14).child(mono(to_upper(title), 9.5f).text_colour(ui::rgb(kDim)));
}

// A finished small button, with the secondary face put over its box. `button_box` below is the
// larger size without a face, so its caller has to add one.
ui::Div btn_sm(ui::ElementId id, std::string label) {
  ui::Div button = ui::div()
                       .id(std::move(id))
                       .flex()
                       .flex_row()
                       .h(22)
                       .padding_x(8)
                       .flex_none()
                       .items_center()
                       .rounded(6)
                       .text_size(11)
                       .child(ui::text(std::move(label)));
  return controls::face(std::move(button), controls::ControlKind::secondary);
}

ui::Div button_box(ui::ElementId id, std::string label) {
  return ui::div()
      .id(std::move(id))
      .flex()
      .flex_row()
      .h(28)
      .padding_x(11)
      .flex_none()
      .items_center()
      .rounded(8)
      .text_size(12)
      .child(ui::text(std::move(label)));
}

// The label column is fixed at 96 and the content takes the rest. Its minimum width of 0 lets long
// content shrink instead of pushing the row wider. The last row goes without the dividing line.
ui::Div sheet_row(std::string label, ui::AnyElement content, bool last) {
  ui::Div row = ui::div().flex().flex_row().gap(16).padding_y(12);
  if (!last) row.border_bottom(1).border_colour(ui::rgb(0x181818));
  return std::move(row)
      .child(ui::div()
                 .w(96)
                 .flex_none()
                 .padding_top(6)
                 .text_size(12)
                 .text_colour(ui::rgb(0xA1A1A1))
                 .child(ui::text(std::move(label))))
      .child(ui::div().flex_grow(1).flex_shrink(1).flex_basis(0).min_w(0).child(std::move(content)));
}

// Draws the outline of a frame, 8 by 14 or 16 by 9, in the middle of a square of 30. The outer
// size is the same for both shapes, so glyphs line up side by side.
ui::Div shape_glyph(bool portrait, bool on) {
  return ui::div()
      .size(30)
      .flex_none()
      .flex()
      .items_center()
      .justify_center()
      .rounded(7)
      .bg(ui::rgb(0x0B0B0B))
      .border(1)
      .border_colour(ui::rgb(0x1F1F1F))
      .child(ui::div()
                 .w(portrait ? 8 : 16)
                 .h(portrait ? 14 : 9)
                 .rounded(2)
                 .border(1.5f)
                 .border_colour(ui::rgb(on ? kAccent : kGrey)));
}

ui::Div big_mark(std::string icon_path, ui::Hsla colour) {
  ui::Hsla disc = colour;
  // Scales the alpha instead of setting it, so a colour that is already see-through gives a
  // fainter disc: 0.5 becomes 0.06. The icon keeps the full colour.
  disc.a *= 0.12f;
  return ui::div().size(44).flex_none().rounded(9999).flex().items_center().justify_center().bg(disc).child(
      controls::icon(std::move(icon_path), colour).size(18));
}

// Gives the look of a link and its id; what a click does is left to the caller.
ui::Div link(ui::ElementId id, std::string text) {
  ui::StyleRefinement hovered;
  hovered.text_colour(ui::rgb(0xFFFFFF));
  return ui::div()
      .id(std::move(id))
      .relative()
      .flex_none()
      .text_size(11.5f)
      .text_colour(ui::rgb(0xD4D4D4))
      .underline()
      .cursor(ui::CursorStyle::pointing_hand)
      .hover_style(std::move(hovered))
      .child(ui::text(std::move(text)));
}

// Keeps empty lines: "a\n\nb" gives "a", "" and "b", and a newline at the end adds an empty last
// line. An empty text gives one empty line, so the result always has at least one.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t end = text.find('\n');
    // Without a further newline `end` is `npos`, and `substr` then takes all that remains.
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

std::vector<ui::AnyElement> check_detail_rows(std::string_view detail) {
  return rows_of(split_lines(detail), {11.5f, 16.5f, kGrey, std::nullopt});
}

std::vector<ui::AnyElement> description_rows(std::string_view description) {
  // Size and colour are inherited. The least height of 17 keeps a blank line of the description
  // visible as a gap.
  return rows_of(split_lines(description), {0, std::nullopt, std::nullopt, 17});
}

std::vector<ui::AnyElement> note_rows(const std::vector<std::string>& notes) {
  // Notes and warnings aren't split: each string is one row, even if it holds a newline.
  return rows_of(notes, {11, 15, kGrey, std::nullopt});
}

std::vector<ui::AnyElement> warning_rows(const std::vector<std::string>& warnings) {
  return rows_of(warnings, {11, 15, kWarm, std::nullopt});
}

std::vector<ui::AnyElement> done_warning_rows(const std::vector<std::string>& warnings) {
  // The size and colour of `warning_rows`, but with the line height left to the text size.
  return rows_of(warnings, {11, std::nullopt, kWarm, std::nullopt});
}

std::vector<ui::AnyElement> job_warning_rows(const std::vector<std::string>& warnings) {
  return rows_of(warnings, {10.5f, std::nullopt, kWarm, std::nullopt});
}

}  // namespace corvelin::app::exporting
