// The open project's agent session: made only while the panel is open, with the agent its stored chat names,
// replaced by the picker only while its chat is empty, and closed with the project.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/agent_model/session.h"
#include "app/editor/editor.h"
#include "app/editor/testing/opened_editor.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;

class AgentPanelSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // No agent is on this machine: both are looked for where nothing is.
    ::setenv("CORVELIN_CLAUDE", "/nonexistent/claude", 1);
    ::setenv("CORVELIN_CODEX", "/nonexistent/codex", 1);
  }
  void TearDown() override {
    ::unsetenv("CORVELIN_CLAUDE");
    ::unsetenv("CORVELIN_CODEX");
  }
  void store(const std::string& json) {
    const fs::path folder = opened_.open().host->state_folder() / "agent";
    fs::create_directories(folder);
    std::ofstream(folder / "conversation.json") << json;
  }
  void act(const std::function<void(Editor&, ui::Context<Editor>&)>& f) { opened_.h().act(f); }
  // The open project's session's agent, or "none".
  std::string agent_name() {
    return opened_.h().with([](Editor& e) {
      const OpenProject* open = e.state.open_project();
      return open && open->agent ? std::string(open->agent->driver().name()) : std::string("none");
    });
  }
  testing::OpenedEditor opened_;
};

TEST_F(AgentPanelSession, MadeWhileOpenWithTheStoredChatsAgent) {
  store(R"({"agent":"Codex","entries":[]})");
  act([](Editor& e, ui::Context<Editor>& cx) {
    e.settings.agentDriver = "claude";
    e.agent.open = false;
    e.ensure_agent(cx);
  });
  EXPECT_EQ(agent_name(), "none");  // the panel is closed
  EXPECT_NE(opened_.h().with([](Editor& e) { return e.dump(); }).find("agent not started pills 0"), std::string::npos);

  act([](Editor& e, ui::Context<Editor>& cx) {
    e.agent.open = true;
    e.ensure_agent(cx);
  });
  EXPECT_EQ(agent_name(), "Codex");  // the stored chat wins over the setting
  const agent::AgentSession* first = opened_.h().with([](Editor& e) { return e.state.open_project()->agent.get(); });
  act([](Editor& e, ui::Context<Editor>& cx) { e.ensure_agent(cx); });
  EXPECT_EQ(opened_.h().with([](Editor& e) { return e.state.open_project()->agent.get(); }), first);
  EXPECT_NE(opened_.h().with([](Editor& e) { return e.dump(); }).find("|| agent Codex "), std::string::npos);
}

TEST_F(AgentPanelSession, PickingReplacesOnlyAnEmptyChat) {
  act([](Editor& e, ui::Context<Editor>& cx) {
    e.settings.agentDriver.reset();
    e.agent.open = true;
    e.ensure_agent(cx);
  });
  EXPECT_EQ(agent_name(), "Claude");
  act([](Editor& e, ui::Context<Editor>& cx) { e.agent_pick(1, cx); });
  EXPECT_EQ(agent_name(), "Codex");
  EXPECT_EQ(opened_.h().with([](Editor& e) { return e.settings.agentDriver; }), "codex");

  // A chat with an entry stays with its agent; the setting still changes.
  act([](Editor& e, ui::Context<Editor>&) { e.state.open_project()->agent.reset(); });
  store(R"({"agent":"Codex","entries":[{"kind":"mine","text":"hello"}]})");
  act([](Editor& e, ui::Context<Editor>& cx) { e.ensure_agent(cx); });
  ASSERT_EQ(agent_name(), "Codex");
  act([](Editor& e, ui::Context<Editor>& cx) { e.agent_pick(0, cx); });
  EXPECT_EQ(agent_name(), "Codex");
  EXPECT_EQ(opened_.h().with([](Editor& e) { return e.settings.agentDriver; }), "claude");
}

TEST_F(AgentPanelSession, ClosingTheProjectEndsTheSessionAndThePanelsProjectState) {
  act([](Editor& e, ui::Context<Editor>& cx) {
    e.agent.open = true;
    e.agent.pills.push_back(agent::refs::Link{agent::refs::Link::Clip{"c1"}});
    e.agent.feed_open = true;
    e.ensure_agent(cx);
  });
  ASSERT_NE(agent_name(), "none");
  act([](Editor& e, ui::Context<Editor>&) { (void)e.close_project(); });
  opened_.h().with([](Editor& e) {
    EXPECT_TRUE(e.agent.pills.empty());
    EXPECT_FALSE(e.agent.feed_open);
    EXPECT_TRUE(e.agent.open);
    return 0;
  });
  // Nothing is made without a project.
  act([](Editor& e, ui::Context<Editor>& cx) { e.ensure_agent(cx); });
  EXPECT_EQ(agent_name(), "none");
}

}  // namespace
}  // namespace corvelin::app::editor
