// The agent chat's list: every entry of the session's conversation top to bottom, the status line while a
// turn runs, the messages queued for after it, and the starters of an empty chat; and the follow step that
// keeps the list at its end while the reader is there.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/agent/chat_text.h"
#include "app/agent/composer_menu.h"
#include "app/agent_model/session.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/chat_follow.h"
#include "app/editor/widgets/named_mark.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

namespace {

using Cx = ui::Context<Editor>;

// Boils the conversation down to three values that agent_follow can compare between calls. A reply
// that grows in place leaves the entry count as it was, so the length of its text is what gives
// the change away.
ChatSignature chat_signature(const agent::Conversation& conversation) {
  ChatSignature signature;
  signature.entries = conversation.entries.size();
  if (!conversation.entries.empty()) {
    // Only a reply in last place counts. After any other entry the length keeps its default, and
    // the new entry shows in the count instead.
    if (const auto* reply = std::get_if<agent::Entry::Reply>(&conversation.entries.back().value)) {
      signature.reply_length = reply->text.size();
    }
  }
  signature.status = conversation.wait.has_value();
  return signature;
}

ui::Div status_line(const std::string& text, const Editor& e) {
  return ui::div()
      .relative()
      .flex()
      .flex_row()
      .items_center()
      .gap(8)
      .child(named_mark("agent-status", e.marks))
      .child(ui::div().flex_none().size(7).rounded(4).bg(ui::rgb(0xA78BFA)))
      .child(ui::div().flex_1().min_w(0).text_size(11.5f).text_colour(ui::rgb(0xCFC1FB)).child(ui::text(text)));
}

// The handler sits on the row as a whole, so a click on the text drops the message just as one on
// the cross does.
ui::Div queued_row(std::size_t i, const std::string& text, const Editor& e, Cx& cx) {
  const std::string id = fmt::format("agent-queued-{}", i);
  ui::Div row = ui::div()
                    .id(id)
                    .relative()
                    .self_end()
                    .max_w(280)
                    .flex()
                    .flex_row()
                    .gap(6)
                    .padding_y(8)
                    .padding_x(10)
                    .rounded(10)
                    .border(1)
                    .border_colour(ui::rgb(0x222222))
                    .text_size(12)
                    .text_colour(ui::rgb(0xA1A1A1))
                    .cursor(ui::CursorStyle::pointing_hand)
                    .child(named_mark(id, e.marks))
                    .child(ui::div().flex_1().min_w(0).child(ui::text(fmt::format("Next: {}", text))))
                    .child(ui::div().flex_none().text_colour(ui::rgb(0x8A8A8A)).child(ui::text("×")));
  // The message is named by its place in the queue when drawn, so two with the same text are told
  // apart.
  row.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [i](Editor& ed, ui::Window&, Cx& c) {
    if (OpenProject* open = ed.state.open_project(); open && open->agent) (void)open->agent->drop_queued(i);
    c.notify();
  }));
  return row;
}

ui::Div starters(const Editor& e, Cx& cx) {
  ui::Div block = ui::div().flex().flex_col().gap(6).child(
      ui::div().text_size(10).text_colour(ui::rgb(0x8A8A8A)).child(ui::text("START WITH")));
  for (std::size_t i = 0; i < agent_view::STARTERS.size(); ++i) {
    const agent_view::Starter& starter = agent_view::STARTERS[i];
    const std::string id = fmt::format("agent-starter-{}", i);
    ui::Div row =
        ui::div()
            .id(id)
            .relative()
            .flex()
            .flex_col()
            .gap(2)
            .padding(9)
            .rounded(9)
            .border(1)
            .border_colour(ui::rgb(0x222222))
            .hover_style(ui::StyleRefinement().border_colour(ui::rgb(0x6D5CA8)))
            .cursor(ui::CursorStyle::pointing_hand)
            .child(named_mark(id, e.marks))
            .child(ui::div().text_size(12).text_colour(ui::rgb(0xD4D4D4)).child(ui::text(std::string(starter.title))))
            .child(
                ui::div().text_size(10.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(std::string(starter.hint))));
    // Reads the prompt from the table at the click. What is sent is the prompt, not the title or
    // hint the row shows.
    row.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [i](Editor& ed, ui::Window&, Cx& c) {
      ed.agent_send_text(std::string(agent_view::STARTERS[i].prompt), c);
    }));
    block.child(std::move(row));
  }
  return block;
}

}  // namespace

// Builds the list anew on each call, in reading order. The scroll position lives in
// agent.chat_scroll and not in the list, so it outlasts the rebuild, and agent_follow and
// agent_restore move the list through that same handle.
ui::AnyElement Editor::agent_chat(agent::AgentSession& session, Cx& cx) {
  ui::Div list = ui::div()
                     .id("agent-scroll")
                     .flex_1()
                     .min_h(0)
                     .w_full()
                     .flex()
                     .flex_col()
                     .overflow_y_scroll()
                     .track_scroll(agent.chat_scroll)
                     .padding(12)
                     .gap(9);
  OpenProject* open = state.open_project();
  if (open == nullptr) return ui::AnyElement(std::move(list));
  const agent::Conversation& conversation = session.conversation();
  std::optional<std::uint64_t> waiting;
  // Turns the waiting card's place into its id once, for agent_entry to compare with. std::get
  // relies on waiting_card giving the place of a card and would throw on another entry.
  if (const std::optional<std::size_t> at = conversation.waiting_card()) {
    waiting = std::get<agent::Card>(conversation.entries.at(*at).value).id;
  }
  agent_view::Pills pills;
  pills.project = open->snapshot.get();
  pills.lanes = open->timeline.lanes.get();
  pills.marks = marks;
  // Holds the editor weakly, since a link may be clicked after this call has returned; the result
  // of an update that finds no editor is ignored.
  pills.jump = [weak = cx.weak_entity()](const agent::refs::Link& link, ui::Window&) {
    (void)weak.update([&](Editor& ed, Cx& c) { ed.agent_jump(link, c); });
  };
  // The pills get both the project and the lanes or neither, so a project without its lanes is
  // never passed on.
  if (pills.project == nullptr || pills.lanes == nullptr) {
    pills.project = nullptr;
    pills.lanes = nullptr;
  }
  for (std::size_t i = 0; i < conversation.entries.size(); ++i) {
    list.child(agent_entry(i, conversation.entries[i], waiting, session, pills, cx));
  }
  if (conversation.wait) list.child(status_line(*conversation.wait, *this));
  for (std::size_t i = 0; i < conversation.queue.size(); ++i)
    list.child(queued_row(i, conversation.queue[i], *this, cx));
  // A message queued before the first entry is enough to hide the starters.
  if (conversation.entries.empty() && conversation.queue.empty()) list.child(starters(*this, cx));
  return ui::AnyElement(std::move(list));
}

// Compares the conversation with the signature stored by the last call and lets follow_chat decide
// from that, the scroll position and the follow request whether to go to the end.
void Editor::agent_follow() {
  OpenProject* open = state.open_project();
  if (open == nullptr || !open->agent) return;
  const ChatSignature now = chat_signature(open->agent->conversation());
  const auto& stored = agent.follow_signature;
  // Filled by position, so the order must match the fields of ChatSignature: entries, reply
  // length, status.
  const ChatSignature before{stored.entries, stored.reply_length, stored.status_shown};
  if (follow_chat(now, before, agent.chat_scroll.offset().y, agent.chat_scroll.max_offset().height,
                  agent.follow_chat)) {
    agent.chat_scroll.scroll_to_end();
    // The request is spent only once the list has been sent to its end; until then it stays set
    // for a later call.
    agent.follow_chat = false;
  }
  // Stored whether or not the list moved, so a change is weighed once. Stored only after a scroll,
  // an old change would still count as new on later calls while the reader is further up.
  agent.follow_signature = {now.entries, now.reply_length, now.status};
}

}  // namespace corvelin::app::editor
