// The poll with a project open: edits landed through the engine API are printed once each, in order, and
// the window converges on the coordinator's revision; the timeline's message goes at exactly 5 s.

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/poll.h"
#include "app/host/testing/agent_client.h"
#include "app/editor/testing/opened_editor.h"

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessEditor;
using testing::notice_of;
using testing::OpenedEditor;
using testing::stderr_of;

TEST(OpenProjectPoll, EditsLandedBetweenPollsArePrintedInOrderAndFollowed) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  OpenProject& open = opened.open();
  const std::int64_t start = open.timeline.revision;
  h.advance(kPollPeriod);  // the room's kit settles on the open project first, and says so
  const http::EngineHTTPClient agent = app::testing::agent_client(opened.package().twin());
  for (const char* label : {"One", "Two", "Three"}) ASSERT_TRUE(agent.post("apply", app::testing::add_track_body(label), 10));
  ASSERT_TRUE(agent.post("undo", "{}", 10));

  const std::string log = stderr_of([&] { h.advance(kPollPeriod); });
  EXPECT_EQ(log, fmt::format("corvelin-app: revision {} (edit) \"One\" by agent:bot\n"
                             "corvelin-app: revision {} (edit) \"Two\" by agent:bot\n"
                             "corvelin-app: revision {} (edit) \"Three\" by agent:bot\n"
                             "corvelin-app: revision {} (undo) \"Three\" by agent:bot\n",
                             start + 1, start + 2, start + 3, start + 4));
  EXPECT_EQ(open.timeline.revision, start + 4);
  EXPECT_EQ(open.undo_name, "Two");
  EXPECT_EQ(open.redo_name, "Three");
  EXPECT_FALSE(open.building);
  // Nothing new: the next poll prints nothing.
  EXPECT_EQ(stderr_of([&] { h.advance(kPollPeriod); }), "");
}

TEST(OpenProjectPoll, TheTimelinesMessageGoesOnThePollAtFiveSeconds) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  // Said at the instant the clock stands at, which is a whole number of poll periods from the next poll.
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.state.open_project()->timeline.say("Hello", cx.app().dispatcher().now()); });
  h.advance(5s - kPollPeriod);
  EXPECT_EQ(notice_of(opened.open()), "Hello");
  h.advance(kPollPeriod);
  EXPECT_EQ(notice_of(opened.open()), std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::editor
