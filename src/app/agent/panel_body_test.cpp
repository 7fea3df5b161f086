// The panel's body for each state of the session, the chip's word, and which digit keys answer a card.

#include "app/agent/panel_body.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/agent_model/choice.h"

namespace corvelin::app::agent_view {
namespace {

using agent::Readiness;

// Compares the whole body for each state, wording and button order included, so a change to a note
// in panel_body() has to be repeated here. The product name, the sign-in provider and the command
// come from the real Claude driver rather than a stub.
TEST(AgentPanelBody, EachStateOfTheSession) {
  const auto claude = agent::AgentChoice(agent::AgentChoice::Claude).driver();
  struct Case {
    Readiness readiness;
    bool cli;
    bool chat;
    std::string note;
    std::vector<NoteButton> buttons;
  };
  // The last two cases differ only in `cli`: the same signed-in state gives a note without the
  // command line, and the chat with an empty note and no buttons once it is there.
  const std::vector<Case> cases = {
      {{Readiness::Checking{}}, true, false, "Looking for Claude Code…", {}},
      {{Readiness::NotInstalled{}},
       true,
       false,
       "The panel runs your own Claude Code, on your own plan, and it isn't on this computer yet. Install it, then "
       "check again. Until then, agents can still edit this project from outside over MCP.",
       {{"agent-install", "How to install", true}, {"agent-check", "Check again", false}}},
      {{Readiness::NotSignedIn{"/usr/bin/claude"}},
       true,
       false,
       "Claude Code is here, but it isn't signed in. Sign in with Anthropic in a terminal: run `claude auth login`. "
       "Nimbrello never sees your sign-in, and this panel carries on by itself once it's done.",
       {{"agent-copy-login", "Copy the command", false}, {"agent-terminal", "Open Terminal", true}}},
      {{Readiness::SignedIn{"/usr/bin/claude", ""}},
       false,
       false,
       "This build of Nimbrello doesn't have its command line, which serves the project's tools to the agent.",
       {}},
      {{Readiness::SignedIn{"/usr/bin/claude", ""}}, true, true, "", {}},
  };
  for (const Case& c : cases) {
    const PanelBody body = panel_body(c.readiness, *claude, c.cli);
    // The state's word is printed on a failure to tell which case broke.
    EXPECT_EQ(body.chat, c.chat) << readiness_word(c.readiness);
    EXPECT_EQ(body.note, c.note) << readiness_word(c.readiness);
    EXPECT_EQ(body.buttons, c.buttons) << readiness_word(c.readiness);
  }
  EXPECT_EQ(project_line("Demo", std::nullopt), "Demo · edits go to review");
  EXPECT_EQ(project_line("Demo", "opus"), "Demo · edits go to review · opus");
}

// Builds a conversation whose last entry is a card still waiting for its answer, after one message
// of the person's. The count works only for 2 and 3: three options come from setting `for_chat`,
// and any other number gives the same card as 2.
agent::Conversation waiting_on(std::size_t options) {
  agent::Conversation conversation("Claude");
  conversation.entries.push_back({agent::Entry::Mine{"hello"}});
  agent::Card card;
  card.tool = "Bash";
  card.kind.value = agent::CardKind::Permission{"Run ls", "", {}};
  card.for_chat = options == 3;
  conversation.entries.push_back({card});
  return conversation;
}

// Each conversation starts as a copy of the idle one or from waiting_on(), so a case changes only
// what it is about. A queued message counts as a begun chat even with no entries.
TEST(AgentPanelBody, ChipWordAndBegunChat) {
  agent::Conversation idle("Claude");
  EXPECT_EQ(chip_word(nullptr), std::nullopt);
  EXPECT_EQ(chip_word(&idle), std::nullopt);
  EXPECT_FALSE(chat_begun(idle));
  agent::Conversation queued = idle;
  queued.queue.push_back("later");
  EXPECT_TRUE(chat_begun(queued));
  agent::Conversation working = idle;
  working.phase = agent::Phase::Stopping;  // the turn has not ended yet
  EXPECT_EQ(chip_word(&working), "working");
  agent::Conversation asking = waiting_on(2);
  // Both answers could apply here, a running turn and a waiting card, and the card has to win.
  asking.phase = agent::Phase::Working;
  EXPECT_EQ(chip_word(&asking), "needs you");
  EXPECT_TRUE(chat_begun(asking));
}

// The scenes hold plain pointers to these conversations, so the three locals have to stay alive
// until the loop at the end has run.
TEST(AgentPanelBody, DigitKeysAnswerTheFirstWaitingCard) {
  const agent::Conversation two = waiting_on(2);
  const agent::Conversation three = waiting_on(3);
  agent::Conversation answered = waiting_on(2);
  // A card with an outcome no longer waits. waiting_on() adds the card last, which is why back()
  // holds it.
  std::get<agent::Card>(answered.entries.back().value).outcome = "Allowed";
  const auto key = [](std::string name, bool shift = false) {
    ui::Keystroke k;
    k.key = std::move(name);
    k.modifiers.shift = shift;
    return k;
  };
  struct Case {
    const char* what;
    ui::Keystroke key;
    KeyScene scene;
    std::optional<std::size_t> option;
  };
  // The scene's values stand in the order panel open, editing inline, searching, composer has
  // text, conversation. The first case is the scene that answers, and each refusal changes one
  // thing from it. Where a flag is tested the key is "1", which would otherwise pick option 0, so
  // only the flag can explain the refusal.
  const std::vector<Case> cases = {
      {"2 of two", key("2"), {true, false, false, false, &two}, 1},
      {"3 of two goes on", key("3"), {true, false, false, false, &two}, std::nullopt},
      {"3 of three", key("3"), {true, false, false, false, &three}, 2},
      {"shifted", key("2", true), {true, false, false, false, &two}, std::nullopt},
      {"0 and 10 are not options", key("0"), {true, false, false, false, &two}, std::nullopt},
      {"a word", key("a"), {true, false, false, false, &two}, std::nullopt},
      {"a composer with text keeps the digit", key("1"), {true, false, false, true, &two}, std::nullopt},
      {"panel closed", key("1"), {false, false, false, false, &two}, std::nullopt},
      {"a word being edited", key("1"), {true, true, false, false, &two}, std::nullopt},
      {"library search", key("1"), {true, false, true, false, &two}, std::nullopt},
      {"no card waits", key("1"), {true, false, false, false, &answered}, std::nullopt},
      {"no session", key("1"), {true, false, false, false, nullptr}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(card_answer(c.key, c.scene), c.option) << c.what;
  // The first character alone would pick option 0, so this fails if the key's length is not
  // checked.
  EXPECT_EQ(card_answer(key("10"), {true, false, false, false, &two}), std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::agent_view
