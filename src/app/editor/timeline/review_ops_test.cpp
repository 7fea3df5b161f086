// The review bar over a real opened project: three edits an agent made through the engine API are counted
// by the chip, stepped through by revision, kept (which marks them watched) and undone as far as the undo
// history reaches; the picture before a change is made once, off the UI thread.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/poll.h"
#include "app/editor/testing/opened_editor.h"
#include "app/host/testing/agent_client.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;
using testing::notice_of;
using testing::OpenedEditor;

class ReviewOps : public ::testing::Test {
 protected:
  // The person cuts the camera take in three; an agent then shortens each piece, one edit each.
  void SetUp() override {
    HeadlessEditor& h = opened_.h();
    for (const char* at : {"0.5", "1.5"}) {
      h.act([&](Editor& e, ui::Context<Editor>& cx) {
        e.apply_edit(testing::batch_of(fmt::format(R"({{"label":"Cut","commands":[{{"blade":{{"at":{}}}}}]}})", at)),
                     cx);
      });
    }
    const timeline::Lanes& lanes = *opened_.open().timeline.lanes;
    std::vector<std::pair<std::string, double>> pieces;
    for (const timeline::Lane& lane : lanes.lanes) {
      if (lane.blocks.size() != 3) continue;
      for (const timeline::Block& block : lane.blocks) {
        pieces.emplace_back(block.clip, block.start_seconds() + block.duration.seconds() - 0.1);
      }
      break;
    }
    ASSERT_EQ(pieces.size(), 3u) << opened_.open().timeline.describe();
    const http::EngineHTTPClient agent = app::testing::agent_client(opened_.package().twin());
    const char* labels[] = {"Trim one", "Trim two", "Trim three"};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string trim =
          fmt::format(R"({{"label":"{}","commands":[{{"trim":{{"clipID":"{}","edge":"end","to":{}}}}}]}})", labels[i],
                      pieces[i].first, pieces[i].second);
      ASSERT_TRUE(agent.post("apply", trim, 10)) << trim;
    }
    h.advance(kPollPeriod);
  }

  std::string line() {
    return opened_.h().with([](Editor& e) { return e.review_dump(); });
  }
  void act(void (*f)(Editor&, ui::Context<Editor>&)) { opened_.h().act(f); }

  OpenedEditor opened_;
};

TEST_F(ReviewOps, TheChipCountsAndTheBarStepsByRevision) {
  const top_bar::Bar bar = opened_.h().with([](Editor& e) { return e.bar(); });
  ASSERT_TRUE(bar.review);
  EXPECT_EQ(bar.review->count, 3u);
  EXPECT_EQ(bar.review->word, "changes");
  EXPECT_EQ(line(), "reviewbar closed changes 0") << "nothing read before the bar opens";

  // Backward with no change shown lands on the last, the newest: one undo step away.
  act([](Editor& e, ui::Context<Editor>& cx) { e.review_step(false, cx); });
  EXPECT_TRUE(line().starts_with("reviewbar open 3 of 3 ")) << line();
  EXPECT_NE(line().find("\"Trim three\""), std::string::npos) << line();
  EXPECT_TRUE(line().ends_with("before false frame none undo \"Undo\"")) << line();
  // Forward wraps round to the first, three steps back.
  act([](Editor& e, ui::Context<Editor>& cx) { e.review_step(true, cx); });
  EXPECT_TRUE(line().starts_with("reviewbar open 1 of 3 ")) << line();
  EXPECT_TRUE(line().ends_with("undo \"Undo to here (3 steps)\"")) << line();
  // The timeline selects what the change touched, its first clip as the primary one.
  OpenProject& open = opened_.open();
  const timeline::review_bar::Change& shown = open.review.changes.front();
  EXPECT_EQ(open.timeline.selection, std::set<std::string>(shown.clips.begin(), shown.clips.end()));
  EXPECT_EQ(open.timeline.primary,
            shown.clips.empty() ? std::nullopt : std::optional<std::string>(shown.clips.front()));

  // Keep marks the first watched and moves on to the next still waiting.
  act([](Editor& e, ui::Context<Editor>& cx) { e.review_keep(cx); });
  EXPECT_EQ(notice_of(open), "Kept \u00b7 Trim one");
  EXPECT_TRUE(line().starts_with("reviewbar open 1 of 2 ")) << line();
  EXPECT_NE(line().find("\"Trim two\""), std::string::npos) << line();

  // Undo back to "Trim two" takes "Trim three" with it; nothing is left to show but the kept one's gone.
  act([](Editor& e, ui::Context<Editor>& cx) { e.review_undo(cx); });
  EXPECT_EQ(notice_of(open), "Undid 2 steps \u00b7 back to before \u201cTrim two\u201d");
  EXPECT_EQ(line(), "reviewbar closed changes 0") << "the bar closes once its change is gone";
  act([](Editor& e, ui::Context<Editor>& cx) { e.review_open(cx); });
  EXPECT_EQ(notice_of(open), "Nothing left to review.");
}

TEST_F(ReviewOps, KeepingTheLastChangeClosesTheBar) {
  act([](Editor& e, ui::Context<Editor>& cx) { e.review_open(cx); });
  for (int i = 0; i < 2; ++i) act([](Editor& e, ui::Context<Editor>& cx) { e.review_keep(cx); });
  EXPECT_TRUE(line().starts_with("reviewbar open 1 of 1 ")) << line();
  act([](Editor& e, ui::Context<Editor>& cx) { e.review_keep(cx); });
  EXPECT_EQ(notice_of(opened_.open()), "All changes reviewed.");
  EXPECT_EQ(line(), "reviewbar closed changes 0");
  opened_.h().advance(kPollPeriod);
  const top_bar::Bar bar = opened_.h().with([](Editor& e) { return e.bar(); });
  EXPECT_FALSE(bar.review) << "the chip goes with the last change";
}

TEST_F(ReviewOps, TheBeforePictureIsMadeOnceForItsChange) {
  act([](Editor& e, ui::Context<Editor>& cx) { e.review_open(cx); });
  std::string while_making;
  HeadlessEditor& h = opened_.h();
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    e.review_before(cx);
    e.review_before(cx);  // a second press while it is being made starts nothing
    while_making = e.review_dump();
  });
  EXPECT_NE(while_making.find("before true frame making"), std::string::npos) << while_making;
  EXPECT_EQ(line().find("frame making"), std::string::npos) << "the render came back: " << line();
  const OpenProject& open = opened_.open();
  ASSERT_TRUE(open.before_frame || open.before_error) << line();
  if (open.before_frame) {
    EXPECT_EQ(open.before_frame->change, *open.review.selected);
  }

  // After, and Before again: the picture is there already.
  act([](Editor& e, ui::Context<Editor>& cx) {
    e.state.open_project()->review.showing_before = false;
    e.review_before(cx);
  });
  EXPECT_EQ(line().find("frame making"), std::string::npos) << line();
}

TEST_F(ReviewOps, ThePollClosesTheBarOnceNothingIsLeft) {
  act([](Editor& e, ui::Context<Editor>& cx) { e.review_open(cx); });
  const http::EngineHTTPClient agent = app::testing::agent_client(opened_.package().twin());
  ASSERT_TRUE(agent.post("undo", "{}", 10));
  opened_.h().advance(kPollPeriod);
  EXPECT_TRUE(line().starts_with("reviewbar open 1 of 2 ")) << "the bar stays while its change is listed: " << line();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(agent.post("undo", "{}", 10));
  opened_.h().advance(kPollPeriod);
  EXPECT_EQ(line(), "reviewbar closed changes 0");
}

}  // namespace
}  // namespace corvelin::app::editor
