#pragma once
// What the agent panel shows under its header, from its session: a note with its buttons while the agent is
// looked for, missing or signed out, else the chat. And the digit keys that answer a waiting card.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/agent_model/conversation.h"
#include "app/agent_model/driver.h"
#include "ui/input/keystroke.h"

namespace corvelin::app::agent_view {

struct NoteButton {
  std::string id;
  std::string label;
  bool tinted = false;
  friend bool operator==(const NoteButton&, const NoteButton&) = default;
};

struct PanelBody {
  bool chat = false;  // the chat list and the composer; otherwise the note
  std::string note;
  std::vector<NoteButton> buttons;
};

// `cli` is whether the session has the product's command-line tool to serve the agent.
PanelBody panel_body(const agent::Readiness& readiness, const agent::Driver& driver, bool cli);

// The chat has begun: it holds an entry or a message waiting for the turn to end. Then the header shows
// what the driver runs and "Start over" instead of the agent picker.
bool chat_begun(const agent::Conversation& conversation);

// "{title} · edits go to review", then the model the agent reported, when it did.
std::string project_line(const std::string& title, const std::optional<std::string>& model);

// The top bar's agent chip's word: "needs you" while a card waits for the person, else "working" while a
// turn runs (a stop asked for included), else none; none without a session's conversation.
std::optional<std::string> chip_word(const agent::Conversation* conversation);

// Where a digit key may answer a card.
struct KeyScene {
  bool panel_open = false;
  bool editing_inline = false;                        // a transcript word or an inspector field is being typed into
  bool searching = false;                             // the library's search field is being typed in
  bool composer_has_text = false;                     // the composer holds the keyboard and text: the digit stays text
  const agent::Conversation* conversation = nullptr;  // the open project's session's, if any
};

// The option a bare digit 1-9 picks on the first waiting card (counted from 0), or none when the key goes on
// to other handlers.
std::optional<std::size_t> card_answer(const ui::Keystroke& key, const KeyScene& scene);

}  // namespace corvelin::app::agent_view
