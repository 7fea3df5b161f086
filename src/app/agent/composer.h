#pragma once
// What the agent composer turns its text into: the message (the pills' source forms, then the typed
// text), the hint under the text, the waiting text joined to what was typed, and the comment a timeline
// comment mode leaves, with its chat line and its note for the agent. And the one way to replace the
// composer's text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_model/conversation.h"
#include "app/agent_model/refs.h"
#include "ui/core/entity.h"
#include "ui/text_input/text_area.h"

namespace corvelin::app::agent_view {

// The pills' source forms in order, then the trimmed text when it is not empty, joined by single spaces.
std::string composer_message(const std::vector<agent::refs::Link>& pills, std::string_view typed);

// The line under the composer's text.
struct HintScene {
  bool menu = false;        // the menu has rows
  bool commenting = false;  // a timeline comment is being written
  bool card_waiting = false;
  agent::Phase phase = agent::Phase::Idle;
};
std::string_view composer_hint(const HintScene& scene);

// The text the session held for the composer, then a blank line and what the composer held, if anything.
std::string with_waiting_text(std::string_view waiting, std::string_view current);

// A timeline comment at `seconds`: its time in flicks (on the 1/48000 s grid), the chat's line and the
// note the next message carries.
std::int64_t comment_flicks(double seconds);
std::string comment_chat_line(double seconds, std::string_view text);
std::string comment_note(double seconds, std::string_view text);

// "Did 3 things ▸" for a folded run of acts, "▾" once opened.
std::string fold_label(std::size_t rows, bool open);

// Replaces the composer's whole text and puts the caret at its end.
void set_composer(const ui::Entity<ui::TextArea>& input, std::string_view text);

}  // namespace corvelin::app::agent_view
