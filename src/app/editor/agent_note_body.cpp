/*
 * Lays out a note for the agent panel: markdown text as blocks, with the buttons in a wrapping row
 * beneath.
 */
#include <utility>

#include "app/agent/chat_text.h"
#include "app/agent_model/markdown.h"
#include "app/editor/editor.h"

namespace corvelin::app::editor {

ui::Div Editor::agent_note_body(const std::string& text, std::vector<ui::AnyElement> buttons) {
  ui::Div row = ui::div().flex().flex_row().flex_wrap().gap(6);
  // The vector was passed by value, so its elements can be moved out.
  for (ui::AnyElement& button : buttons) row.child(std::move(button));
  return ui::div()
      .flex()
      .flex_col()
      .flex_1()
      .min_w(0)
      .min_h(0)
      .padding(14)
      .gap(12)
      .child(ui::div().flex().flex_col().gap(10).child(agent_view::blocks_view(agent::markdown::parse(text), nullptr)))
      .child(std::move(row));
}

}  // namespace corvelin::app::editor
