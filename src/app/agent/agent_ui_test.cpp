// The clip bar's actions on the agent chat: the clip attached once, the question offered, the comment's time.

#include "app/agent/agent_ui.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvelin::app::agent {
namespace {

// The order of ids counts: the tests compare this list with `pills` by equality.
std::vector<refs::Link> clips(std::initializer_list<const char*> ids) {
  std::vector<refs::Link> out;
  for (const char* id : ids) out.push_back(refs::Link{refs::Link::Clip{id}});
  return out;
}

TEST(ClipBarActions, AttachOnceAskAndPlaceTheComment) {
  AgentUi agent;
  clip_action(agent, ClipAction::add_to_chat, "c1", std::pair{2.0, 5.0}, 0);
  clip_action(agent, ClipAction::add_to_chat, "c1", std::pair{2.0, 5.0}, 0);
  // Checked after two identical calls, so a second "c1" in the list would fail here.
  EXPECT_EQ(agent.pills, clips({"c1"}));
  EXPECT_TRUE(agent.focus_composer);
  EXPECT_FALSE(agent.comment);

  clip_action(agent, ClipAction::ask_about, "c2", std::pair{2.0, 5.0}, 0);
  EXPECT_EQ(agent.pills, clips({"c1", "c2"}));  // its question goes to the session, which the caller holds

  // `span` is where the clip lies, or empty when it has no place; `comment` is the time expected
  // for that playhead. The clip covers [2, 5): a playhead at 2 stays at 2, while 5 and 1 both fall
  // back to 2.
  struct Case {
    std::optional<std::pair<double, double>> span;
    double playhead;
    std::optional<double> comment;
  };
  const std::vector<Case> cases = {
      {std::pair{2.0, 5.0}, 3.5, 3.5},                                     // inside: at the playhead
      {std::pair{2.0, 5.0}, 2.0, 2.0},                                     // its start belongs to it
      {std::pair{2.0, 5.0}, 5.0, 2.0},                                     // its end does not: at the clip's start
      {std::pair{2.0, 5.0}, 1.0, 2.0}, {std::nullopt, 3.5, std::nullopt},  // gone from the project: no comment
  };
  for (const Case& c : cases) {
    // A new state for each row: with a shared one, a comment set by an earlier row could hide a
    // wrong result in the last row, which expects none.
    AgentUi fresh;
    clip_action(fresh, ClipAction::comment, "c", c.span, c.playhead);
    EXPECT_EQ(fresh.comment, c.comment) << c.playhead;
    // The pill is attached in every row, even the one where no comment can be placed.
    EXPECT_EQ(fresh.pills, clips({"c"}));
  }
}

TEST(AgentPanelState, DumpLine) {
  struct Case {
    const char* what;
    std::function<void(AgentUi&)> set;
    std::optional<std::string> flash;
    std::string line;
  };
  // 81 characters in 83 bytes. The expected line keeps 79 letters and one two-byte character, 81
  // bytes, so a cut counted in bytes would split that character and fail.
  const std::string long_prompt = std::string(79, 'a') + "\u00e9\u00e9";  // the 80th character is two bytes
  const std::vector<Case> cases = {
      {"fresh: nothing stands between the two spaces", [](AgentUi&) {}, std::nullopt,
       "pills 0 menu 0 comment false asking  feed false flash none offered -"},
      {"busy",
       [](AgentUi& a) {
         a.pills = clips({"c1"});
         a.comment = 2.5;
         // The dump prints "asking 3" because the warning is set as well; the next row sets an
         // index alone and gets an empty place.
         a.restore_index = 3;
         a.restore_warning = "Later edits go too.";
         a.feed_open = true;
         // The quotes and the line break must come out escaped, so that the dump stays on one
         // line.
         a.offered = "Write \"the\" direction\n";
       },
       "clip-7",
       "pills 1 menu 0 comment true asking 3 feed true flash clip-7 offered \"Write \\\"the\\\" direction\\n\""},
      {"an index without its warning asks nothing", [](AgentUi& a) { a.restore_index = 5; }, std::nullopt,
       "pills 0 menu 0 comment false asking  feed false flash none offered -"},
      {"offered is cut at 80 characters, never inside one", [&](AgentUi& a) { a.offered = long_prompt; }, std::nullopt,
       "pills 0 menu 0 comment false asking  feed false flash none offered \"" + std::string(79, 'a') + "\u00e9\""},
  };
  for (const Case& c : cases) {
    AgentUi agent = AgentUi::create(340, false, Side::right);
    c.set(agent);
    EXPECT_EQ(agent.describe(c.flash), c.line) << c.what;
  }
}

TEST(AgentPanelState, ClosingTheProjectKeepsTheDockAndTheComposer) {
  AgentUi agent = AgentUi::create(420, true, Side::left);
  // Everything is set away from its empty value first, so that both what closing clears and what
  // it keeps can be seen.
  agent.pills = clips({"c1", "c2"});
  agent.comment = 1.0;
  agent.restore_index = 2;
  agent.restore_warning = "w";
  agent.clip_bar_closed_for = "c1";
  agent.menu_closed_for = "/";
  agent.feed_open = true;
  agent.offered = "draft";
  agent.confirm_start_over = true;
  agent.project_closed();
  EXPECT_TRUE(agent.pills.empty());
  // These are optionals, so the test is whether each holds a value, not what the value is.
  EXPECT_FALSE(agent.comment || agent.restore_warning || agent.clip_bar_closed_for || agent.menu_closed_for);
  EXPECT_FALSE(agent.feed_open);
  // The index outlives its warning. That asks nothing, as the dump test above shows, because a
  // question needs both.
  EXPECT_EQ(agent.restore_index, 2u);
  EXPECT_EQ(agent.offered, "draft");
  EXPECT_TRUE(agent.confirm_start_over);
  EXPECT_TRUE(agent.open);
  EXPECT_EQ(agent.width, 420);
  EXPECT_EQ(agent.side, Side::left);
}

}  // namespace
}  // namespace corvelin::app::agent
