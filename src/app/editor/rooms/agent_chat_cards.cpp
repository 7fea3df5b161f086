// A chat card: a permission prompt or the agent's question, with its options as numbered rows; only the
// first waiting card answers, by a click here or by its digit key. A settled card shows its outcome.

#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/agent/chat_text.h"
#include "app/agent_model/conversation.h"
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

// The card's title: the prompt's text, or the question being asked (none once past the last).
std::string card_title(const agent::Card& card) {
  // The kind is a variant and the permission is tried first. The std::get below throws on an
  // alternative other than Questions, so a new kind of card needs its own branch before it.
  if (const auto* permission = std::get_if<agent::CardKind::Permission>(&card.kind.value)) return permission->title;
  const auto& questions = std::get<agent::CardKind::Questions>(card.kind.value);
  // The index may stand one past the end: with two questions, index 1 gives the second one's text
  // and index 2 gives an empty title instead of a read past the vector.
  return questions.index < questions.questions.size() ? questions.questions[questions.index].question : std::string();
}

}  // namespace

// Builds the box in stages: title, a permission's detail, then either the outcome or the option
// rows. agent_entry decides `active`, which adds the digits, the hand cursor, the mark and the
// click handler, so an inactive waiting card lists the same options without answering.
ui::AnyElement Editor::agent_card(const agent::Card& card, bool active, Cx& cx) {
  ui::Div box = ui::div()
                    .w_full()
                    .flex()
                    .flex_col()
                    .gap(6)
                    .padding(10)
                    .rounded(10)
                    .border(1)
                    .border_colour(ui::rgb(0x5D4C94))
                    .bg(ui::rgb(0x17151E))
                    .child(ui::div()
                               .text_size(12)
                               .font_weight(600)
                               .text_colour(ui::rgb(0xEDEDED))
                               .child(ui::text(card_title(card))));
  if (card.outcome) box.opacity(0.65f);
  if (const auto* permission = std::get_if<agent::CardKind::Permission>(&card.kind.value);
      permission && !permission->detail.empty()) {
    box.child(agent_view::code_block(permission->detail));
  }
  // A settled card returns here, before its options are asked for, so it has no rows left to
  // click.
  if (card.outcome) {
    box.child(ui::div().text_size(11).text_colour(ui::rgb(0xCFC1FB)).child(ui::text(*card.outcome)));
    return ui::AnyElement(std::move(box));
  }
  const std::vector<agent::CardOption> options = agent::Card::options(card);
  for (std::size_t i = 0; i < options.size(); ++i) {
    const agent::CardOption& option = options[i];
    ui::Div words = ui::div().flex_1().min_w(0).flex().flex_col().child(ui::text(option.label));
    if (!option.description.empty()) {
      words.child(ui::div().text_size(10.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(option.description)));
    }
    ui::Div badge = ui::div()
                        .flex_none()
                        .flex()
                        .items_center()
                        .justify_center()
                        .w(14)
                        .h(15)
                        .rounded(4)
                        .border(1)
                        .border_colour(ui::rgb(0x222222))
                        .font_family("Sometype Mono")
                        .text_size(10)
                        .text_colour(ui::rgb(0x8A8A8A));
    // The digit is the index plus one, so row 0 shows 1, while the ids and choose() take the index
    // itself. An inactive card keeps the empty badge, whose fixed width holds the labels in line.
    if (active) badge.child(ui::text(std::to_string(i + 1)));
    ui::Div row = ui::div()
                      .id(fmt::format("agent-card-{}-{}", card.id, i))
                      .relative()
                      .flex()
                      .flex_row()
                      .items_start()
                      .gap(8)
                      .padding_y(5)
                      .padding_x(6)
                      .rounded(6)
                      .text_size(11.5f)
                      .text_colour(ui::rgb(0xD4D4D4))
                      .hover_style(ui::StyleRefinement().bg(ui::rgb(0x25222F)));
    if (option.picked) row.bg(ui::rgb(0x2C2740));
    if (active) {
      // The mark leaves out the card's id, unlike the element id above. Only the active card sets
      // marks, so "agent-card-0" names the first option of whichever card can be answered now.
      row.cursor(ui::CursorStyle::pointing_hand).child(named_mark(fmt::format("agent-card-{}", i), marks));
      // The handler runs after this draw, so it keeps only the index and looks up the project and
      // its agent again, either of which may be gone by then.
      row.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [i](Editor& ed, ui::Window&, Cx& c) {
        ed.agent.follow_chat = true;
        if (OpenProject* open = ed.state.open_project(); open && open->agent) open->agent->choose(i);
        c.notify();
      }));
    }
    box.child(std::move(row).child(std::move(badge)).child(std::move(words)));
  }
  return ui::AnyElement(std::move(box));
}

}  // namespace corvelin::app::editor
