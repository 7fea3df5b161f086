/*
 * Turns the session's state into plain values for a view to draw, and a key press into the option
 * it picks. The functions read only their arguments and keep nothing between calls, so they can be
 * asked again on every redraw. The chip's word and the digit keys both rely on the conversation's
 * waiting_card(), so they agree on whether a card is waiting.
 */
#include "app/agent/panel_body.h"

#include <fmt/format.h>

#include <type_traits>
#include <variant>

namespace corvelin::app::agent_view {

PanelBody panel_body(const agent::Readiness& readiness, const agent::Driver& driver, bool cli) {
  const std::string product(driver.product());
  PanelBody body;
  // The type tests are settled at compile time for each state, but `cli` is a run-time value. It
  // is looked at only for a state that none of the three tests before it took, so a missing agent
  // or sign-in is reported ahead of a missing command line.
  std::visit(
      [&](const auto& state) {
        using State = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<State, agent::Readiness::Checking>) {
          body.note = fmt::format("Looking for {}…", product);
        } else if constexpr (std::is_same_v<State, agent::Readiness::NotInstalled>) {
          body.note = fmt::format(
              "The panel runs your own {}, on your own plan, and it isn't on this computer yet. Install it, then "
              "check again. Until then, agents can still edit this project from outside over MCP.",
              product);
          body.buttons = {{"agent-install", "How to install", true}, {"agent-check", "Check again", false}};
        } else if constexpr (std::is_same_v<State, agent::Readiness::NotSignedIn>) {
          body.note = fmt::format(
              "{} is here, but it isn't signed in. Sign in with {} in a terminal: run `{}`. {} never sees your "
              "sign-in, and this panel carries on by itself once it's done.",
              product, driver.signs_in_with(), driver.sign_in_command(), "Nimbrello");
          body.buttons = {{"agent-copy-login", "Copy the command", false}, {"agent-terminal", "Open Terminal", true}};
        } else if (!cli) {
          body.note =
              "This build of Nimbrello doesn't have its command line, which serves the project's tools to the agent.";
        } else {
          // The note and the buttons stay empty here.
          body.chat = true;
        }
      },
      readiness.value);
  return body;
}

bool chat_begun(const agent::Conversation& conversation) {
  return !conversation.entries.empty() || !conversation.queue.empty();
}

std::string project_line(const std::string& title, const std::optional<std::string>& model) {
  std::string line = fmt::format("{} · edits go to review", title);
  if (model) line += fmt::format(" · {}", *model);
  return line;
}

std::optional<std::string> chip_word(const agent::Conversation* conversation) {
  if (conversation == nullptr) return std::nullopt;
  // Asked before the phase, because a turn can still be in its Working phase while its card waits,
  // and "needs you" has to win.
  if (conversation->waiting_card()) return "needs you";
  if (conversation->phase != agent::Phase::Idle) return "working";
  return std::nullopt;
}

std::optional<std::size_t> card_answer(const ui::Keystroke& key, const KeyScene& scene) {
  if (!scene.panel_open) return std::nullopt;
  // A shifted digit is not an answer.
  if (!key.modifiers.none()) return std::nullopt;
  // Leaving out "0" keeps `n - 1` from wrapping round below zero, and the length test turns away
  // names such as "10".
  if (key.key.size() != 1 || key.key[0] < '1' || key.key[0] > '9') return std::nullopt;
  if (scene.editing_inline || scene.searching || scene.composer_has_text) return std::nullopt;
  if (scene.conversation == nullptr) return std::nullopt;
  const std::optional<std::size_t> waiting = scene.conversation->waiting_card();
  if (!waiting) return std::nullopt;
  const std::size_t n = static_cast<std::size_t>(key.key[0] - '0');
  // std::get throws unless the entry is a card, so this relies on waiting_card() giving the index
  // of one.
  const auto& card = std::get<agent::Card>(scene.conversation->entries.at(*waiting).value);
  // With two options "2" gives index 1, while "3" gives none and is left for other handlers.
  if (agent::Card::options(card).size() < n) return std::nullopt;
  return n - 1;
}

}  // namespace corvelin::app::agent_view
