// One entry of the agent chat: the person's bubble, a reply, a run of acts (folded once a reply follows),
// a card, a note and a checkpoint with its Restore and the confirmation a restore may ask for.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/agent/chat_text.h"
#include "app/agent/composer.h"
#include "app/agent_model/markdown.h"
#include "app/agent_model/session.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/widgets/named_mark.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

namespace {

using Cx = ui::Context<Editor>;

// Shared by both forms of acts_view, so a run's rows look the same before it is closed and inside
// an open fold.
ui::Div rows_column(const std::vector<agent::Row>& rows) {
  ui::Div column = ui::div().w_full().flex().flex_col().gap(4);
  for (const agent::Row& row : rows) column.child(agent_view::row_view(agent::Row::text(row), row.state));
  return column;
}

// A run that isn't closed is shown as bare rows with nothing to click. A closed one becomes a box
// labelled with its row count, and the rows are added under the label only while the fold is open.
// `index` is the entry's place in the conversation: it names the box and tells flip_fold which
// entry to turn.
ui::Div acts_view(std::size_t index, const agent::Entry::Did& did, const Editor& e, Cx& cx) {
  if (!did.closed) return rows_column(did.rows);
  const std::string id = fmt::format("agent-fold-{}", index);
  ui::Div box = ui::div()
                    .id(id)
                    .relative()
                    .w_full()
                    .flex()
                    .flex_col()
                    .gap(4)
                    .padding_y(7)
                    .padding_x(9)
                    .rounded(9)
                    .border(1)
                    .border_colour(ui::rgb(0x181818))
                    .cursor(ui::CursorStyle::pointing_hand)
                    .child(named_mark(id, e.marks))
                    .child(ui::div()
                               .text_size(11.5f)
                               .text_colour(ui::rgb(0xD4D4D4))
                               .child(ui::text(agent_view::fold_label(did.rows.size(), did.open))));
  if (did.open) box.child(rows_column(did.rows));
  // Captures the index and not `did`, which is a reference into the conversation and may no longer
  // hold when the click comes.
  box.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [index](Editor& ed, ui::Window&, Cx& c) {
    if (OpenProject* open = ed.state.open_project(); open && open->agent) (void)open->agent->flip_fold(index);
    c.notify();
  }));
  return box;
}

ui::Div note_view(const agent::Entry::Note& note) {
  ui::Div block = ui::div().w_full().padding(9).rounded(9).text_size(11.5f).line_height(17).child(ui::text(note.text));
  if (!note.problem) return std::move(block).text_colour(ui::rgb(0x8A8A8A));
  return std::move(block)
      .border(1)
      .border_colour(ui::rgb(0x5A2A2A))
      .bg(ui::rgb(0x1F1414))
      .text_colour(ui::rgb(0xF87171));
}

// Adds the mark under `id` that carries the button's place on screen. agent_restore finds a
// Restore button by this name, so the name made here and the one looked up there must stay the
// same.
ui::Div marked_button(ui::Div button, const std::string& id, const Editor& e) {
  button.relative().child(named_mark(id, e.marks));
  return button;
}

// The session tells where the checkpoint's steps stand: undone ones get a label and no button, any
// other standing gets Restore. The confirmation goes under the row when a warning is stored for
// this index, so at most one checkpoint shows it at a time.
ui::Div checkpoint_view(std::size_t index, const agent::Checkpoint& checkpoint, const agent::AgentSession& session,
                        const Editor& e, Cx& cx) {
  const Standing standing = session.standing(checkpoint.steps);
  const std::string summary = agent::Checkpoint::summary(checkpoint);
  ui::Div row = ui::div().flex().flex_row().items_center().gap(8).text_size(11).text_colour(ui::rgb(0x8A8A8A));
  if (std::holds_alternative<Standing::Undone>(standing.value)) {
    row.child(ui::div().flex_1().min_w(0).child(ui::text(fmt::format("{} · undone", summary))));
  } else {
    row.child(ui::div().flex_1().min_w(0).child(ui::text(summary)));
    const std::string id = fmt::format("agent-restore-{}", index);
    ui::Div restore = agent_view::agent_button(id, "Restore", false);
    // This fixed name is set by each checkpoint that offers Restore, while the indexed name added
    // below belongs to this row alone and is the one agent_restore looks up.
    restore.child(named_mark("agent-restore-last", e.marks));
    restore.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [index](Editor& ed, ui::Window&, Cx& c) {
      ed.agent.restore_warning.reset();  // asked afresh: a stale warning never confirms
      ed.agent_restore(index, c);
    }));
    row.child(marked_button(std::move(restore), id, e));
  }
  ui::Div strip = ui::div()
                      .w_full()
                      .flex()
                      .flex_col()
                      .gap(6)
                      .padding_y(6)
                      .border_top(1)
                      .border_bottom(1)
                      .border_colour(ui::rgb(0x222222))
                      .child(std::move(row));
  // Both tests are needed: restore_index keeps its last value after the warning is cleared, so the
  // index alone would match a checkpoint with nothing to confirm.
  if (e.agent.restore_warning && e.agent.restore_index == index) {
    ui::Div yes = agent_view::agent_button("agent-restore-yes", "Undo them too", true);
    // Calls the same agent_restore as the Restore button but leaves the stored warning in place.
    // It then reaches the session as the previous warning, which sets a confirmed restore apart
    // from a first one.
    yes.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(),
                                           [index](Editor& ed, ui::Window&, Cx& c) { ed.agent_restore(index, c); }));
    ui::Div no = agent_view::agent_button("agent-restore-no", "Keep everything", false);
    // Dropping the warning is enough to take the confirmation away at the next draw; the session
    // isn't called.
    no.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window&, Cx& c) {
      ed.agent.restore_warning.reset();
      c.notify();
    }));
    strip.child(ui::div()
                    .flex()
                    .flex_col()
                    .gap(6)
                    .child(ui::div()
                               .text_size(11)
                               .line_height(16)
                               .text_colour(ui::rgb(0xD4D4D4))
                               .child(ui::text(*e.agent.restore_warning)))
                    .child(ui::div()
                               .flex()
                               .flex_row()
                               .gap(6)
                               .child(marked_button(std::move(yes), "agent-restore-yes", e))
                               .child(marked_button(std::move(no), "agent-restore-no", e))));
  }
  return strip;
}

}  // namespace

// Tries the entry's alternatives in turn and ends with std::get, which throws for an entry of
// another kind, so a new kind needs its branch before that. `index` must be the entry's place in
// the conversation, because folds and restores hand it back to the session on a click.
ui::AnyElement Editor::agent_entry(std::size_t index, const agent::Entry& entry, std::optional<std::uint64_t> waiting,
                                   agent::AgentSession& session, const agent_view::Pills& pills, Cx& cx) {
  if (const auto* mine = std::get_if<agent::Entry::Mine>(&entry.value)) {
    return ui::AnyElement(ui::div()
                              .self_end()
                              .max_w(280)
                              .padding_y(8)
                              .padding_x(10)
                              .rounded(11)
                              .bg(ui::rgb(0x262626))
                              .text_size(12.5f)
                              .line_height(18)
                              .child(agent_view::spans_text(agent::markdown::links_only(mine->text), &pills, true)));
  }
  if (const auto* reply = std::get_if<agent::Entry::Reply>(&entry.value)) {
    return ui::AnyElement(ui::div().w_full().child(agent_view::blocks_view(reply->blocks, &pills)));
  }
  if (const auto* did = std::get_if<agent::Entry::Did>(&entry.value))
    return ui::AnyElement(acts_view(index, *did, *this, cx));
  if (const auto* card = std::get_if<agent::Card>(&entry.value)) {
    // Ids are compared so that only the card agent_chat picked can answer: with cards 4 and 7
    // waiting and `waiting` holding 4, card 7 is drawn inactive. An empty `waiting` leaves them
    // all inactive.
    return agent_card(*card, card->waiting() && waiting && *waiting == card->id, cx);
  }
  if (const auto* note = std::get_if<agent::Entry::Note>(&entry.value)) return ui::AnyElement(note_view(*note));
  const auto& checkpoint = std::get<agent::Checkpoint>(entry.value);
  return ui::AnyElement(checkpoint_view(index, checkpoint, session, *this, cx));
}

// The restore button to the foot of its confirmation, and the room left above the checkpoint's row.
constexpr float kConfirmationHeight = 110;
constexpr float kCheckpointMargin = 18;

// Both steps of a restore come through here. When the session answers ConfirmFirst, the warning
// and index are kept for checkpoint_view to show, and a second call hands that warning back. Any
// other outcome asks for the chat to be taken to its end.
void Editor::agent_restore(std::size_t index, Cx& cx) {
  std::optional<std::string> previous;
  // Copied before the reset below, and only for the same checkpoint: a warning raised at entry 3
  // doesn't count as the confirmation for entry 5.
  if (agent.restore_warning && agent.restore_index == index) previous = agent.restore_warning;
  agent.restore_warning.reset();
  OpenProject* open = state.open_project();
  if (open == nullptr || !open->agent || !open->host) return;
  // Counted before the restore, which may change the conversation, so the test for the last entry
  // below goes by the list as it stood at the click.
  const std::size_t entries = open->agent->conversation().entries.size();
  const agent::RestoreOutcome outcome = open->agent->restore(index, previous, *open->host);
  if (const auto* confirm = std::get_if<agent::RestoreOutcome::ConfirmFirst>(&outcome.value)) {
    agent.restore_index = index;
    agent.restore_warning = confirm->warning;
    // The confirmation shows under the checkpoint, which must come into view: at the chat's end the list
    // goes to its end, else the checkpoint is brought to the top unless it and the confirmation already
    // show. Without its restore button laid out there is nothing to aim at, and the end is the best guess.
    const auto button = marks->find(fmt::format("agent-restore-{}", index));
    if (index + 1 >= entries || button == marks->end()) {
      agent.chat_scroll.scroll_to_end();
    } else {
      const ui::Bounds list = agent.chat_scroll.bounds();
      const ui::Point offset = agent.chat_scroll.offset();
      const float top = button->second.origin.y;
      // With the list at y 100 and 600 high, a button at 620 would end its confirmation at 730,
      // past the foot at 700, so the list moves. One at 580 ends at 690 and the list stays put.
      if (top < list.origin.y || top + kConfirmationHeight > list.origin.y + list.size.height) {
        // Takes off the list's origin and its scroll offset, which is negative once scrolled down,
        // to get the button's place within the content. A button at 620, a list at 100 and an
        // offset of -300 give 820, and the new offset of -802 puts the button 18 below the list's
        // top.
        const float within = top - list.origin.y - offset.y;
        agent.chat_scroll.set_offset({offset.x, -(within - kCheckpointMargin)});
      }
    }
  } else {
    agent.follow_chat = true;
  }
  (void)follow_twin(cx);
  cx.notify();
}

}  // namespace corvelin::app::editor
