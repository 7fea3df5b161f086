// The clip bar's actions on the agent chat: the clip attached once, the question offered, the comment's time.

#include "app/agent/agent_ui.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvelin::app::agent {
namespace {

std::vector<refs::Link> clips(std::initializer_list<const char*> ids) {
  std::vector<refs::Link> out;
  for (const char* id : ids) out.push_back(refs::Link{refs::Link::Clip{id}});
  return out;
}

TEST(ClipBarActions, AttachOnceAskAndPlaceTheComment) {
  AgentUi agent;
  clip_action(agent, ClipAction::add_to_chat, "c1", std::pair{2.0, 5.0}, 0);
  clip_action(agent, ClipAction::add_to_chat, "c1", std::pair{2.0, 5.0}, 0);
  EXPECT_EQ(agent.pills, clips({"c1"}));
  EXPECT_TRUE(agent.focus_composer);
  EXPECT_FALSE(agent.composer_offer);
  EXPECT_FALSE(agent.comment);

  clip_action(agent, ClipAction::ask_about, "c2", std::pair{2.0, 5.0}, 0);
  EXPECT_EQ(agent.pills, clips({"c1", "c2"}));
  EXPECT_EQ(agent.composer_offer, "What would you change here?");

  struct Case {
    std::optional<std::pair<double, double>> span;
    double playhead;
    std::optional<double> comment;
  };
  const std::vector<Case> cases = {
      {std::pair{2.0, 5.0}, 3.5, 3.5},         // inside: at the playhead
      {std::pair{2.0, 5.0}, 2.0, 2.0},         // its start belongs to it
      {std::pair{2.0, 5.0}, 5.0, 2.0},         // its end does not: at the clip's start
      {std::pair{2.0, 5.0}, 1.0, 2.0},
      {std::nullopt, 3.5, std::nullopt},       // gone from the project: no comment
  };
  for (const Case& c : cases) {
    AgentUi fresh;
    clip_action(fresh, ClipAction::comment, "c", c.span, c.playhead);
    EXPECT_EQ(fresh.comment, c.comment) << c.playhead;
    EXPECT_EQ(fresh.pills, clips({"c"}));
  }
}

}  // namespace
}  // namespace corvelin::app::agent
