// The agent composer under the chat: its multi-line input (made once, kept for the editor's life), the menu
// above it, the chip row, the hint and Send or Stop. Enter picks the highlighted menu row or sends; in
// comment mode it leaves a comment on the timeline and a note for the agent's next message.

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/agent/chat_text.h"
#include "app/agent/composer.h"
#include "app/agent/composer_menu.h"
#include "app/agent/pills.h"
#include "app/agent_model/session.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/widgets/named_mark.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "core/review/comments.h"
#include "core/text/unicode_text.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/text_input/input_keys.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

namespace {

using Cx = ui::Context<Editor>;

inline constexpr const char* kPlaceholder = "Ask the agent…  @ to reference, / for starters";

// Enter without Shift: the highlighted menu row when the menu has rows, else the message.
void composer_enter(Editor& e, Cx& cx) {
  // Menu rows are looked up for the text without its trailing line breaks, so a break at the end
  // does not change which rows Enter sees.
  const std::string text(agent_view::without_trailing_breaks(e.agent.composer_text()));
  std::vector<agent_view::MenuRow> rows = e.agent_menu_rows_for(text);
  if (!rows.empty()) {
    // The highlight index is kept apart from the rows, which are built afresh here, so it can
    // point past the end: with index 5 and 3 rows this takes row 2. The emptiness check above
    // keeps the subtraction from wrapping.
    const std::size_t at = std::min(e.agent.menu_index, rows.size() - 1);
    e.agent_menu_pick(std::move(rows[at]), cx);
    return;
  }
  e.agent_send_composer(cx);
}

// The composer's Escape, Up and Down, taken before the text area sees them while the menu has rows.
template <class A>
ui::Div catch_menu_key(ui::Div box, ui::WeakEntity<Editor> weak, int delta) {
  // A capture handler runs on the way down to the focused element, so this box decides before the
  // text area inside it handles the key. The flag stays false unless the editor's update sets it.
  box.capture_action<A>([weak, delta](const A&, ui::Window& window) {
    bool taken = false;
    (void)weak.update([&](Editor& ed, Cx& c) {
      // A delta of 0 stands for Escape, while -1 and 1 move the highlight and let agent_menu_move
      // say whether the key was used.
      if (delta != 0) {
        taken = ed.agent_menu_move(delta, c);
      } else if (!ed.agent_menu_rows().empty()) {
        // Closing remembers the text rather than setting a plain flag, so the menu stays shut only
        // for that text: after Escape on "/", typing "s" makes it "/s" and the rows come back.
        ed.agent.menu_closed_for = ed.agent.composer_text();
        taken = true;
        c.notify();
      }
    });
    // An unused key goes on to the text area, so Up and Down still move the caret when there is no
    // menu.
    if (taken) window.stop_propagation();
  });
  return box;
}

// Needs at least one row, since the highlight is clamped to the row count minus one;
// agent_composer calls it only when there are some.
ui::Div menu_view(Editor& e, const std::vector<agent_view::MenuRow>& rows, Cx& cx) {
  ui::Div menu = ui::div()
                     .id("agent-menu")
                     .flex()
                     .flex_col()
                     .gap(1)
                     .max_h(240)
                     .overflow_y_scroll()
                     .padding(5)
                     .rounded(10)
                     .border(1)
                     .border_colour(ui::rgb(0x222222))
                     .bg(ui::rgb(0x141414));
  const std::size_t highlighted = std::min(e.agent.menu_index, rows.size() - 1);
  std::string_view group;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const agent_view::MenuRow& row = rows[i];
    // A heading is drawn wherever the group differs from the row before, so rows of one group must
    // be adjacent or their heading repeats. The test for the first row gives it a heading even if
    // its group name is empty, which would equal the initial value.
    if (i == 0 || row.group() != group) {
      group = row.group();
      std::string heading(group);
      // toupper is undefined for negative values other than EOF, so bytes outside ASCII must pass
      // through unsigned char first.
      for (char& c : heading) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      menu.child(
          ui::div().padding_x(6).padding_y(3).text_size(9.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(heading)));
    }
    const std::string id = fmt::format("agent-menu-{}", i);
    ui::Div item = ui::div()
                       .id(id)
                       .relative()
                       .flex()
                       .flex_row()
                       .items_center()
                       .gap(8)
                       .padding_y(5)
                       .padding_x(7)
                       .rounded(7)
                       .cursor(ui::CursorStyle::pointing_hand)
                       .hover_style(ui::StyleRefinement().bg(ui::rgb(0x1F1F1F)))
                       .child(named_mark(id, e.marks))
                       .child(ui::div()
                                  .flex_1()
                                  .min_w(0)
                                  .truncate()
                                  .text_size(12)
                                  .text_colour(ui::rgb(0xD4D4D4))
                                  .child(ui::text(row.main_text())))
                       .child(ui::div()
                                  .flex_none()
                                  .max_w(150)
                                  .truncate()
                                  .text_size(10.5f)
                                  .text_colour(ui::rgb(0x8A8A8A))
                                  .child(ui::text(row.detail())));
    if (i == highlighted) item.bg(ui::rgb(0x1F1F1F));
    // The handler holds its own copy of the row, because it runs after this list is gone; a click
    // therefore picks the row that was drawn, even if the menu would now list others.
    item.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(),
                                            [row](Editor& ed, ui::Window&, Cx& c) { ed.agent_menu_pick(row, c); }));
    menu.child(std::move(item));
  }
  return menu;
}

}  // namespace

// Must have run before agent_composer, which uses the input without checking that it exists. The
// window may be null; everything but the focus step still happens then.
void Editor::agent_composer_state(ui::Window* window, Cx& cx) {
  if (!agent.composer) {
    ui::Entity<ui::TextArea> input = cx.app().new_entity<ui::TextArea>([](ui::Context<ui::TextArea>&) {
      ui::TextArea area("", 1, 6);
      area.set_placeholder(kPlaceholder);
      return area;
    });
    agent_composer_subscriptions.push_back(
        cx.subscribe<ui::text_input::Change>(input, [](Editor& e, const ui::text_input::Change&, Cx& c) {
          // Any change to the text can change the rows, so the highlight returns to the first one
          // instead of staying at an old position.
          e.agent.menu_index = 0;
          c.notify();
        }));
    agent_composer_subscriptions.push_back(
        cx.subscribe<ui::text_input::PressEnter>(input, [](Editor& e, const ui::text_input::PressEnter& press, Cx& c) {
          if (!press.secondary) composer_enter(e, c);
        }));
    agent.composer = input;
  }
  if (OpenProject* open = state.open_project(); open && open->agent) {
    if (std::optional<std::string> waiting = open->agent->take_composer_text()) {
      // Text the session hands back is combined with what is already in the input, so a
      // half-written message is taken into account rather than simply overwritten.
      agent_view::set_composer(*agent.composer, agent_view::with_waiting_text(*waiting, agent.composer_text()));
    }
  }
  // The request is cleared only when there is a window to focus in; without one it stays set for a
  // later call.
  if (agent.focus_composer && window != nullptr) {
    agent.focus_composer = false;
    (void)agent.composer->update([&](ui::TextArea& area, ui::Context<ui::TextArea>& bx) { area.focus(*window, bx); });
  }
}

ui::AnyElement Editor::agent_composer(agent::AgentSession& session, ui::Window& window, Cx& cx) {
  // The rows are worked out once per pass, so the menu, the hint and the recorded count agree with
  // each other.
  const std::vector<agent_view::MenuRow> rows = agent_menu_rows();
  agent.menu_shown = rows.size();
  const agent::Conversation& conversation = session.conversation();
  agent_view::HintScene scene;
  scene.menu = !rows.empty();
  scene.commenting = agent.comment.has_value();
  scene.card_waiting = conversation.waiting_card().has_value();
  scene.phase = conversation.phase;
  const auto weak = cx.weak_entity();
  ui::Div box = ui::div()
                    .flex_none()
                    .flex()
                    .flex_col()
                    .gap(7)
                    .margin(10)
                    .padding(10)
                    .rounded(14)
                    .border(1)
                    .border_colour(ui::rgb(0x222222))
                    .bg(ui::rgb(0x0B0B0B));
  // Keeps a press inside the box from also reaching the mouse handlers of the elements around it.
  box.on_mouse_down(ui::MouseButton::left,
                    [](const ui::MouseDownEvent&, ui::Window& window) { window.stop_propagation(); });
  box = catch_menu_key<ui::text_input::Escape>(std::move(box), weak, 0);
  box = catch_menu_key<ui::text_input::MoveUp>(std::move(box), weak, -1);
  box = catch_menu_key<ui::text_input::MoveDown>(std::move(box), weak, 1);
  if (!rows.empty()) box.child(menu_view(*this, rows, cx));
  if (const OpenProject* open = state.open_project(); open != nullptr && (agent.comment || !agent.pills.empty())) {
    agent_view::ChipRow chips;
    chips.comment = agent.comment;
    for (const agent::refs::Link& pill : agent.pills) {
      // A readable label needs both the snapshot and the timeline's lanes; until both are there
      // the pill shows its plain text.
      chips.labels.push_back(open->snapshot && open->timeline.lanes
                                 ? agent_view::pill_label(pill, *open->snapshot, *open->timeline.lanes)
                                 : pill.plain_text());
    }
    chips.end_comment = [weak](ui::Window&) {
      (void)weak.update([](Editor& ed, Cx& c) {
        ed.agent.comment.reset();
        c.notify();
      });
    };
    chips.remove_pill = [weak](std::size_t i, ui::Window&) {
      (void)weak.update([i](Editor& ed, Cx& c) {
        // The index dates from when the chips were drawn, so it is checked again: a second click
        // on the last chip may arrive after that pill has gone.
        if (i < ed.agent.pills.size()) ed.agent.pills.erase(ed.agent.pills.begin() + static_cast<std::ptrdiff_t>(i));
        c.notify();
      });
    };
    if (std::optional<ui::Div> row = agent_view::chip_row(std::move(chips), marks)) box.child(std::move(*row));
  }
  box.child(ui::div()
                .id("agent-input")
                .relative()
                .w_full()
                .text_size(12.5f)
                .text_colour(ui::rgb(0xEDEDED))
                .on_mouse_down(ui::MouseButton::left,
                               [](const ui::MouseDownEvent&, ui::Window& window) { window.stop_propagation(); })
                .child(named_mark("agent-input", marks))
                .child(*agent.composer->update([&](ui::TextArea& area, ui::Context<ui::TextArea>& ac) {
                  return ui::AnyElement(area.render(window, ac));
                })));
  // Only the button changes while a turn runs. Enter still goes through composer_enter to a send,
  // which the session queues behind the running turn.
  const bool running = conversation.phase == agent::Phase::Working;
  const std::string id = running ? "agent-stop" : "agent-send";
  ui::Div button = agent_view::agent_button(id, running ? "Stop" : "Send", false);
  if (running) {
    button.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, Cx& c) {
      // The session is looked up at click time, since the project or its agent may have gone since
      // the button was drawn.
      if (OpenProject* open = ed.state.open_project(); open && open->agent) open->agent->stop();
      c.notify();
    }));
  } else {
    button.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, Cx& c) { ed.agent_send_composer(c); }));
  }
  button.relative().child(named_mark(id, marks));
  box.child(ui::div()
                .flex()
                .flex_row()
                .items_center()
                .justify_between()
                .gap(8)
                .child(ui::div()
                           .flex_1()
                           .min_w(0)
                           .truncate()
                           .text_size(10.5f)
                           .text_colour(ui::rgb(0x8A8A8A))
                           .child(ui::text(std::string(agent_view::composer_hint(scene)))))
                .child(std::move(button)));
  return ui::AnyElement(std::move(box));
}

// Both Enter and the Send button end here. Comment mode comes first and leaves the pills alone, so
// they remain for the next message; an ordinary send uses them up.
void Editor::agent_send_composer(Cx& cx) {
  if (!agent.composer) return;
  const std::string text = agent.composer_text();
  const std::string trimmed(trim_whitespace_and_newlines(text));
  if (agent.comment) {
    // A blank comment changes nothing: comment mode stays on and the input keeps its text.
    if (trimmed.empty()) return;
    // Copied out because the reset below empties the optional, while the time is still needed for
    // the edit, the chat line and the note.
    const double at = *agent.comment;
    agent_view::set_composer(*agent.composer, "");
    agent.comment.reset();
    std::optional<EditBatch> edit = comment_edits::add(trimmed, Time{agent_view::comment_flicks(at)});
    if (!edit) {
      cx.notify();
      return;
    }
    apply_edit(std::move(*edit), cx);
    agent.follow_chat = true;
    if (OpenProject* open = state.open_project(); open && open->agent) {
      // Follows the edit because the note tells the agent that the comments tool lists this
      // comment. For 65.4 seconds and "fix the jump cut" the chat line reads "Comment at 01:05 for
      // the next round: fix the jump cut".
      open->agent->leave_comment(agent_view::comment_chat_line(at, trimmed), agent_view::comment_note(at, trimmed));
    }
    cx.notify();
    return;
  }
  // Pills alone are enough to send; only blank text with no pills is ignored.
  if (trimmed.empty() && agent.pills.empty()) return;
  // Built before the input and pills are cleared, from the text as typed rather than the trimmed
  // copy. Pills come first, so one pill and "tighten this" give "[[…]] tighten this".
  std::string message = agent_view::composer_message(agent.pills, text);
  agent_view::set_composer(*agent.composer, "");
  agent.pills.clear();
  agent_send_text(std::move(message), cx);
}

// Sends text without touching the input or pills, so it also serves messages that were not typed.
// With no open project or no agent, the text is dropped and the view is only redrawn.
void Editor::agent_send_text(std::string text, Cx& cx) {
  agent.follow_chat = true;
  agent.confirm_start_over = false;
  std::optional<std::string> direction = agent_direction();
  OpenProject* open = state.open_project();
  if (open == nullptr || !open->agent) {
    cx.notify();
    return;
  }
  if (direction) {
    // Only the first line is logged. Without a line break find returns npos, and substr then takes
    // the whole text.
    const std::string_view first = std::string_view(*direction).substr(0, direction->find('\n'));
    log::diagnostic(fmt::format("agent: kit direction for this turn: {}", first));
  }
  // Set before the send so that it applies to this message, and passed on even when there is none.
  open->agent->set_direction(std::move(direction));
  open->agent->send(text);
  cx.notify();
}

}  // namespace corvelin::app::editor
