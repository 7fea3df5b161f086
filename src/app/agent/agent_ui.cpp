/*
 * Holds the agent panel's logic that needs no drawing: setting up its state, printing the dump
 * line, reading the composer and clearing what belongs to a project. clip_action changes the same
 * AgentUi from the clip bar's side; it doesn't touch the text input but leaves a flag for the
 * composer's next update.
 */
#include "app/agent/agent_ui.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/timeline/quoted.h"

namespace corvelin::app::agent {

AgentUi AgentUi::create(float width, bool open, Side side) {
  AgentUi agent;
  agent.width = width;
  agent.open = open;
  agent.side = side;
  return agent;
}

namespace {

// The first `count` characters of a UTF-8 text; a continuation byte never starts a character.
std::string_view first_characters(std::string_view text, std::size_t count) {
  // With "éa" and a count of 1, é is counted at byte 0, byte 1 is skipped as a continuation, and
  // "a" at byte 2 ends the cut, so both bytes of é are kept.
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen == count) return text.substr(0, i);
    ++seen;
  }
  return text;
}

}  // namespace

std::string AgentUi::describe(const std::optional<std::string>& flash) const {
  // The restore index is printed only while a warning is pending; otherwise "asking" is followed
  // by nothing.
  return fmt::format("pills {} menu {} comment {} asking {} feed {} flash {} offered {}", pills.size(), menu_shown,
                     comment ? "true" : "false", restore_warning ? std::to_string(restore_index) : std::string(),
                     feed_open ? "true" : "false", flash ? *flash : std::string("none"),
                     offered ? timeline::quoted(first_characters(*offered, 80)) : std::string("-"));
}

bool AgentUi::typing() const {
  if (!composer) return false;
  // A read that yields no value counts as not typing.
  return composer->read([](const ui::TextArea& area) { return area.focused() && !area.value().empty(); })
      .value_or(false);
}

std::string AgentUi::composer_text() const {
  if (!composer) return {};
  return composer->read([](const ui::TextArea& area) { return area.value(); }).value_or(std::string());
}

void AgentUi::project_closed() {
  pills.clear();
  comment.reset();
  restore_warning.reset();
  clip_bar_closed_for.reset();
  menu_closed_for.reset();
  feed_open = false;
}

void clip_action(AgentUi& agent, ClipAction action, const std::string& clip,
                 std::optional<std::pair<double, double>> span, double playhead) {
  agent.focus_composer = true;
  const refs::Link link{refs::Link::Clip{clip}};
  if (std::find(agent.pills.begin(), agent.pills.end(), link) == agent.pills.end()) agent.pills.push_back(link);
  if (action == ClipAction::comment && span) {
    // For a span of 2 to 5, a playhead at 4 gives 4, while 1 or 5 gives 2. An earlier comment time
    // is replaced.
    agent.comment = span->first <= playhead && playhead < span->second ? playhead : span->first;
  }
}

}  // namespace corvelin::app::agent
