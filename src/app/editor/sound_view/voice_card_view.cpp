// The voice card's rows as a chain (chain_layout.h): the head rows, the scope switch among them; one
// group per step beside its node; then the Before button and what follows it.

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/controls/buttons.h"
#include "app/controls/grooves.h"
#include "app/editor/editor.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/sound_view/chain_layout.h"
#include "app/editor/sound_view/chain_node.h"
#include "app/editor/sound_view/scope_switch.h"
#include "app/inspector/panel.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

using inspector::Row;

constexpr float kDimmed = 0.45f;

// The tip is marked under the same id it is built with, so its bounds can be looked up in the
// editor's marks by that id.
ui::Div tip(Editor& e, const std::string& id, const std::vector<std::string>& notes) {
  return marked(controls::info_tip(id, sound_view::notes_text(notes)), id, e);
}

// Lays the two segments in one grooved track that takes the spare width, with the notes' tip after
// it, outside the groove.
ui::Div scope_row(Editor& e, const Row::Toggle& toggle, const std::vector<std::string>& notes,
                  const inspector::Panel& panel, bool locked, ui::Context<Editor>& cx) {
  // One flag serves both the look and the behaviour: it fades the line and goes into the switch as
  // its lock, so a faded switch commits nothing.
  const bool dim = locked || toggle.disabled;
  const sound_view::ScopeSwitch scope{panel.targets, toggle.field, dim};
  ui::Div track = controls::track(ui::div().flex().flex_row().flex_grow().padding(3).gap(2).rounded(10));
  // The array is a temporary that lives until the loop ends, so each segment's id and label can be
  // moved out of it. For a toggle that is on, the second segment shows selected and both commit
  // off.
  for (sound_view::ScopeSegment& segment : sound_view::scope_segments(toggle)) {
    track.child(sound_view::scope_switch(e, scope, std::move(segment.id), std::move(segment.label), segment.selected,
                                         segment.value, cx));
  }
  ui::Div line = ui::div().flex().flex_row().items_center().gap(8).min_h(30).w_full().child(std::move(track));
  if (!notes.empty()) line.child(tip(e, "info-voice-scope", notes));
  // Set on the whole line, so the tip fades together with the track.
  if (dim) line.opacity(kDimmed);
  return line;
}

// The EQ step's own row: "EQ" and the preset's name at the two ends.
ui::Div fact_line(const Row::Fact& fact) {
  // The label is fixed and only the fact's value is read, so just the EQ step's fact may be sent
  // here.
  return ui::div()
      .flex()
      .flex_row()
      .items_center()
      .justify_between()
      .min_h(26)
      .w_full()
      .text_size(12)
      .child(ui::div().text_colour(ui::rgb(0xA1A1A1)).child(ui::text("EQ")))
      .child(ui::div().text_colour(ui::rgb(0xD4D4D4)).child(ui::text(fact.value)));
}

}  // namespace

ui::Div Editor::voice_card_rows(const inspector::Card& card, const inspector::Panel& panel, bool locked,
                                ui::Window& window, ui::Context<Editor>& cx) {
  const sound_view::ChainLayout layout = sound_view::chain_layout(sound_view::with_notes(card.rows));
  ui::Div column = ui::div().flex().flex_col().gap(4).w_full();
  for (const sound_view::RowNotes& entry : layout.head) {
    // A row that passes this test must hold a Toggle, since std::get throws for any other
    // alternative.
    if (sound_view::is_scope_row(*entry.row)) {
      column.child(scope_row(*this, std::get<Row::Toggle>(entry.row->value), entry.notes, panel, locked, cx));
    } else {
      column.child(row_with_info(*entry.row, entry.notes, panel, locked, window, cx));
    }
  }
  ui::Div groups = ui::div().flex().flex_col().margin_top(6).w_full();
  const std::size_t count = layout.groups.size();
  for (std::size_t i = 0; i < count; ++i) {
    const sound_view::StepGroup& group = layout.groups[i];
    // The space between steps is this bottom padding, not a gap on the column of groups, so one
    // step's line begins where the last one's ends. The zero minimum width lets long rows shrink
    // beside the node.
    ui::Div members = ui::div().flex().flex_col().gap(4).flex_grow().flex_shrink().min_w(0).padding_bottom(10);
    for (std::size_t j = 0; j < group.members.size(); ++j) {
      const sound_view::RowNotes& member = group.members[j];
      // What a member shows as depends on its place in the group and the step's state; j counts
      // hidden members too, so hiding one doesn't shift the places of those after it.
      switch (sound_view::member_show(*member.row, j, group.state)) {
        case sound_view::MemberShow::row:
          members.child(row_with_info(*member.row, member.notes, panel, locked, window, cx));
          break;
        case sound_view::MemberShow::fact_line: members.child(fact_line(std::get<Row::Fact>(member.row->value))); break;
        case sound_view::MemberShow::hidden: break;
      }
    }
    // The two flags tell the node whether it is first or last: three groups give true/false,
    // false/false, false/true, and a lone group gives true for both.
    groups.child(ui::div()
                     .flex()
                     .flex_row()
                     .gap(10)
                     .w_full()
                     .child(sound_view::chain_node(group.state, i == 0, i + 1 == count))
                     .child(std::move(members)));
  }
  column.child(std::move(groups));
  for (const sound_view::RowNotes& entry : layout.tail) {
    // The hold row is built here instead of in row_with_info so that its button can stretch with
    // the tip beside it; other tail rows keep their order around it.
    if (const auto* hold = std::get_if<Row::Hold>(&entry.row->value)) {
      ui::Div line =
          ui::div().flex().flex_row().items_center().gap(8).w_full().child(ui::div().flex_grow().min_w(0).child(
              hold_view(hold->field, "Hear it before the chain · hold H", locked || hold->disabled, cx)));
      if (!entry.notes.empty()) line.child(tip(*this, "info-voice-before", entry.notes));
      column.child(std::move(line));
    } else {
      column.child(row_with_info(*entry.row, entry.notes, panel, locked, window, cx));
    }
  }
  return column;
}

}  // namespace corvelin::app::editor
