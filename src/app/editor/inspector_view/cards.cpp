/*
 * Turns one inspector card into the elements that stand for it in the column. card_view asks
 * card_shape which shape the card has, then either hands over to a special view or builds the rows
 * and puts them in a frame. A colour section gets its own head, whose clicks go two ways: the
 * switch and Reset are committed as grade fields on the panel's targets, while folding just
 * changes the open project's set of folded sections. That set is read again on the next draw to
 * decide whether the rows are built.
 */
#include "app/editor/inspector_view/cards.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/look.h"
#include "app/controls/switches.h"
#include "app/editor/inspector_view/caption_words_card.h"
#include "app/editor/inspector_view/card_parts.h"
#include "app/editor/inspector_view/graphic_render_row.h"
#include "app/editor/inspector_view/project_info_card.h"
#include "app/editor/inspector_view/renderer_card.h"
#include "app/editor/inspector_view/rows.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/sound_view/row_notes.h"
#include "app/editor/widgets/widgets.h"
#include "app/inspector/field_input.h"
#include "format/sv/sv_look_grade.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using controls::ControlKind;
using controls::ControlState;
using inspector::Field;
using inspector::colour::Grade;

// Keeps the rows in the card's order and passes the same lock to each; the caller decides what
// that lock is, since a colour section may differ from its panel.
ui::Div rows_column(Editor& e, const inspector::Card& card, const inspector::Panel& panel, bool locked,
                    ui::Window& window, ui::Context<Editor>& cx) {
  ui::Div column = ui::div().flex().flex_col().gap(4).w_full();
  for (const inspector::Row& row : card.rows) column.child(row_view(e, row, panel, locked, window, cx));
  return column;
}

ui::AnyElement framed(const inspector::Card& card, ui::Div rows) {
  // A card without a title gets plain padding and no bottom border, and its scope, if it has one,
  // is not shown.
  if (card.title.empty()) return ui::AnyElement(ui::div().padding_y(10).w_full().child(std::move(rows)));
  ui::Div head =
      ui::div().flex().flex_row().items_center().justify_between().margin_bottom(8).child(section_title(card.title));
  if (card.scope) head.child(ui::div().text_size(11).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(*card.scope)));
  return ui::AnyElement(ui::div()
                            .w_full()
                            .border_bottom(1)
                            .border_colour(ui::rgb(0x181818))
                            .padding_top(14)
                            .padding_left(2)
                            .child(std::move(head))
                            .child(std::move(rows)));
}

// Changes ASCII letters only; other bytes stay as they are, so a multi-byte UTF-8 character in a
// title comes through whole.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// With no project open nothing counts as folded.
bool is_folded(const Editor& e, format::SVGradeSection section) {
  const OpenProject* open = e.state.open_project();
  return open && open->folded_sections.contains(section);
}

}  // namespace

// Needs a card with its head set, since card.head is read without a test; card_view calls it for
// the colour_section shape. It takes no lock, so the switch, the fold area and Reset stay
// clickable while the rows below are locked.
ui::Div section_head_view(Editor& e, const inspector::Card& card, const inspector::Panel& panel,
                          ui::Context<Editor>& cx) {
  const format::SVGradeSection section = card.head->section;
  const std::string switch_id = Field::grade(Grade{Grade::Switch{section}}).id();  // "colour-switch-{key}"
  // The section's key is what follows the 14 characters of the prefix, so "colour-switch-x" gives
  // "x" and the fold area becomes "colour-section-x". The field's id has to keep that prefix: with
  // another one the fold id would be cut wrongly, and an id shorter than the prefix makes substr
  // throw.
  const std::string key = switch_id.substr(std::string_view("colour-switch-").size());
  const ui::WeakEntity<Editor> weak = cx.weak_entity();
  ui::Div head = ui::div().flex().flex_row().items_center().gap(8).min_h(18).w_full();
  if (card.switch_) {
    const bool on = card.switch_->on;
    // When on, the knob covers 13 to 24 of the 26 wide box, leaving 2 at the right; when off it
    // starts at 1, beside the border that the groove paint below adds.
    ui::Div knob =
        controls::switch_knob(ui::div(), on).absolute().size(11).rounded(9999).top(on ? 2 : 1).left(on ? 13 : 1);
    ui::Div box = ui::div()
                      .id(switch_id)
                      .relative()
                      .flex_none()
                      .w(26)
                      .h(15)
                      .rounded(8)
                      .cursor(ui::CursorStyle::pointing_hand)
                      .child(std::move(knob));
    box = on ? controls::live(ControlKind::selected, ControlState::rest).paint(std::move(box))
             : controls::live(ControlKind::groove, ControlState::rest).paint(std::move(box).border(1));
    // Taken even while the panel is locked: switching a section off only compares.
    box.on_click(
        on_editor<ui::ClickEvent>(weak, [field = Field::grade(Grade{Grade::Switch{section}}), targets = panel.targets,
                                         on](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
          // Sends the opposite of the state that was drawn, not of the state at click time, so two
          // clicks before a redraw ask for the same thing twice instead of cancelling out.
          ed.inspector_commit(field, targets, inspector::FieldInput::flag(!on), c);
        }));
    head.child(
        marked(controls::tip(std::move(box), on ? "Compare: turn this section off" : "Turn this section back on"),
               switch_id, e));
  }
  const std::string fold_id = fmt::format("colour-section-{}", key);
  ui::Div fold =
      ui::div()
          .id(fold_id)
          .relative()
          .flex()
          .flex_row()
          .items_center()
          .gap(8)
          .flex_grow()
          .flex_shrink()
          .min_w(0)
          .cursor(ui::CursorStyle::pointing_hand)
          .child(ui::div().flex_none().text_size(10).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(upper(card.title))))
          .child(ui::div()
                     .min_w(0)
                     .text_size(11)
                     .text_colour(ui::rgb(0xA1A1A1))
                     .child(ui::text(card.head->subtitle).truncate()));
  // The project is looked up at the click, because the one that was open at drawing may have
  // closed since.
  fold.on_click(on_editor<ui::ClickEvent>(weak, [section](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    if (OpenProject* open = ed.state.open_project()) {
      // erase returns how many entries it removed: 1 means the section was folded and is now open,
      // 0 means it was open and has to be added. No edit is committed, so the notify below is what
      // brings the redraw.
      if (!open->folded_sections.erase(section)) open->folded_sections.insert(section);
    }
    c.notify();
  }));
  head.child(marked(std::move(fold), fold_id, e));
  // Reset comes and goes with the switch; a section without one has just the fold area in its
  // head.
  if (card.switch_) {
    const std::string reset_id = Field::grade(Grade{Grade::Reset{section}}).id();
    ui::Div reset = controls::face(
        ui::div().id(reset_id).relative().padding_x(8).padding_y(2).rounded(6).text_size(11).child(ui::text("Reset")),
        ControlKind::segment);
    reset.on_click(
        on_editor<ui::ClickEvent>(weak, [field = Field::grade(Grade{Grade::Reset{section}}), targets = panel.targets](
                                            Editor& ed, ui::Window&, ui::Context<Editor>& c) {
          // The flag is simply true, as the field itself names the section to reset.
          ed.inspector_commit(field, targets, inspector::FieldInput::flag(true), c);
        }));
    head.child(marked(std::move(reset), reset_id, e));
  }
  return head;
}

std::vector<ui::AnyElement> card_view(Editor& e, const inspector::Card& card, const inspector::Panel& panel,
                                      bool locked, ui::Window& window, ui::Context<Editor>& cx) {
  std::vector<ui::AnyElement> out;
  switch (card_shape(card, panel.kind)) {
    // The project info view supplies the whole list, so this shape can give several elements; the
    // others below add at most one.
    case CardShape::info: out = project_info_card(e); break;
    case CardShape::caption_words:
      // The caption words view may have nothing to show, and then the card leaves no element in
      // the column.
      if (std::optional<ui::AnyElement> words = caption_words_card(e, window, cx)) out.push_back(std::move(*words));
      break;
    case CardShape::renderer: out.emplace_back(renderer_card(e, cx)); break;
    case CardShape::graphic_render: out.emplace_back(graphic_render_view(e, panel.targets.clips)); break;
    case CardShape::colour_section: {
      const bool folded = is_folded(e, card.head->section);
      ui::Div frame = ui::div()
                          .w_full()
                          .border_bottom(1)
                          .border_colour(ui::rgb(0x181818))
                          .padding_top(12)
                          .padding_right(2)
                          .padding_bottom(folded ? 12 : 14)
                          .padding_left(2)
                          .child(section_head_view(e, card, panel, cx));
      if (!folded) {
        // Rows of a folded section are not built at all, rather than built and hidden. Their lock
        // comes from rows_locked, which looks at the card as well as the panel's lock.
        frame.child(ui::div().margin_top(8).child(rows_column(e, card, panel, rows_locked(card, locked), window, cx)));
      }
      out.emplace_back(std::move(frame));
      break;
    }
    case CardShape::ordinary: out.push_back(framed(card, rows_column(e, card, panel, locked, window, cx))); break;
    case CardShape::mix: {
      // Each row with the notes under it as its information tip.
      ui::Div column = ui::div().flex().flex_col().gap(4).w_full();
      for (const sound_view::RowNotes& entry : sound_view::with_notes(card.rows)) {
        column.child(e.row_with_info(*entry.row, entry.notes, panel, locked, window, cx));
      }
      out.push_back(framed(card, std::move(column)));
      break;
    }
    // The editor builds the voice rows itself; the frame is the same as an ordinary card's.
    case CardShape::voice: out.push_back(framed(card, e.voice_card_rows(card, panel, locked, window, cx))); break;
  }
  return out;
}

}  // namespace corvelin::app::editor::inspector_view
