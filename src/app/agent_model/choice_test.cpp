/*
 * Runs the choice of agent over a table of stored chats and settings, each in a scratch folder of
 * its own, and checks that the driver made from the choice goes by the matching name.
 */
#include "app/agent_model/choice.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/agent_model/testing/scratch.h"

namespace corvelin::app::agent::choice_test {
namespace {

TEST(AgentChoice, AStoredChatKeepsItsAgentAndOtherwiseTheSettingDecides) {
  // Where a store should win, the setting is absent or names the other agent, so a choice that
  // ignored the store would fail. The spelling matters on both sides: a stored "codex" and a
  // setting "Codex" both end at Claude.
  const struct {
    const char* name;
    std::optional<std::string> store;  // none: no file
    std::optional<std::string> setting;
    AgentChoice::Value choice;
  } cases[] = {
      {"a Codex chat, another setting", R"({"agent":"Codex","messages":[]})", "claude", AgentChoice::Codex},
      {"a Codex chat, no setting", R"({"agent":"Codex"})", std::nullopt, AgentChoice::Codex},
      {"a Claude chat, the setting codex", R"({"agent":"Claude","messages":[]})", "codex", AgentChoice::Claude},
      {"no JSON", "{\"agent\":\"Codex\"", "codex", AgentChoice::Codex},
      {"no JSON, another setting", "not json", "claude", AgentChoice::Claude},
      {"another agent", R"({"agent":"Gemini"})", "codex", AgentChoice::Codex},
      {"a name in another case", R"({"agent":"codex"})", std::nullopt, AgentChoice::Claude},
      {"no store, the setting codex", std::nullopt, "codex", AgentChoice::Codex},
      {"no store, the setting Codex", std::nullopt, "Codex", AgentChoice::Claude},
      {"no store, no setting", std::nullopt, std::nullopt, AgentChoice::Claude},
  };
  for (const auto& c : cases) {
    testing::ScratchFolder state;
    // The path is spelled out, so these cases count as stored chats only while for_project reads
    // this same file.
    if (c.store) testing::write_file(state / "agent" / "conversation.json", *c.store);
    const AgentChoice choice = AgentChoice::for_project(state.path(), c.setting);
    EXPECT_EQ(choice, c.choice) << c.name;
    EXPECT_EQ(choice.driver()->name(), c.choice == AgentChoice::Codex ? "Codex" : "Claude") << c.name;
  }
  // A missing state folder is no stored chat.
  EXPECT_EQ(AgentChoice::for_project("/nonexistent/state", "codex"), AgentChoice::Codex);
}

}  // namespace
}  // namespace corvelin::app::agent::choice_test
