// A reference clicked in the agent chat takes the viewer and the timeline to its place: the transport
// pauses on the nearest sample, the lanes scroll it into view and a named clip flashes; a reference that
// no longer resolves changes nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/agent_model/refs.h"
#include "app/editor/editor.h"
#include "app/editor/testing/opened_editor.h"

namespace corvelin::app::editor {
namespace {

using agent::refs::Link;
using testing::HeadlessEditor;

void jump(HeadlessEditor& h, const Link& link) {
  h.act([&](Editor& e, ui::Context<Editor>& cx) { e.agent_jump(link, cx); });
}

TEST(AgentJump, PausesScrollsAndFlashesAtTheReference) {
  // A recording of twelve 2 s clips.
  app::testing::HostPackage package;
  package.record({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  HeadlessEditor h;
  h.start();
  const std::string log = testing::open_in(h, package.path());
  OpenProject* opened = h.with([](Editor& e) { return e.state.open_project(); });
  ASSERT_TRUE(opened) << log;
  OpenProject& open = *opened;
  ASSERT_TRUE(open.player) << open.build_error.value_or("");
  timeline::Timeline& tl = open.timeline;
  ASSERT_TRUE(tl.lanes && tl.lanes->end > 20) << (tl.lanes ? tl.lanes->end : 0);
  // 2 s of the recording's 24 show at 240 px/s over 480 px, with 0.2 s to spare on either side.
  tl.viewport.width = 480;
  tl.viewport.zoom = 240;
  tl.viewport.from = 1;

  open.player->transport().play_at(1.0);
  jump(h, Link{Link::Time{1'500}});
  EXPECT_EQ(open.player->transport().position(), Time{1'058'400'000});  // 72,000 samples
  EXPECT_FALSE(open.player->transport().playing());
  EXPECT_DOUBLE_EQ(tl.viewport.from, 1);  // already well inside
  EXPECT_FALSE(tl.flash);                 // a time names no clip

  jump(h, Link{Link::Range{8'000, 9'000}});
  EXPECT_NEAR(tl.viewport.from, 6.2, 1e-9);  // 8 s sits a tenth of the view before the right edge
  EXPECT_EQ(open.player->transport().position(), Time::from_seconds(8));

  // The third clip of the first lane that holds any.
  const auto lane = std::find_if(tl.lanes->lanes.begin(), tl.lanes->lanes.end(),
                                 [](const timeline::Lane& l) { return l.blocks.size() >= 3; });
  ASSERT_NE(lane, tl.lanes->lanes.end());
  const timeline::Block& block = lane->blocks[2];
  jump(h, Link{Link::Clip{block.clip}});
  ASSERT_TRUE(tl.flash);
  EXPECT_EQ(tl.flash->clip, block.clip);
  EXPECT_EQ(open.player->transport().position(), Time::from_seconds(block.start_seconds()));

  // Zoomed out so that the whole recording fits: nothing to scroll.
  tl.viewport.zoom.reset();
  tl.viewport.from = 3;
  jump(h, Link{Link::Time{7'000}});
  EXPECT_NEAR(tl.viewport.from, 0, 1e-9);

  // Gone from the project, or past its end: no seek, no scroll, no flash.
  tl.flash.reset();
  tl.viewport.zoom = 240;
  tl.viewport.from = 4;
  const Time before = open.player->transport().position();
  for (const Link& gone : {Link{Link::Clip{"c_deleted"}}, Link{Link::Take{"tk_deleted"}}, Link{Link::Time{99'000}}}) {
    jump(h, gone);
    EXPECT_EQ(open.player->transport().position(), before) << gone.source();
    EXPECT_DOUBLE_EQ(tl.viewport.from, 4) << gone.source();
    EXPECT_FALSE(tl.flash) << gone.source();
  }
}

TEST(AgentJump, NothingWithoutAProjectAndNoDirectionWithoutAKit) {
  testing::HeadlessEditor h;
  h.start();
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.agent_jump(Link{Link::Time{1'000}}, cx); });
  EXPECT_FALSE(h.with([](Editor& e) { return e.agent_direction(); }));

  testing::OpenedEditor opened;
  EXPECT_FALSE(opened.h().with([](Editor& e) { return e.agent_direction(); }));
}

}  // namespace
}  // namespace corvelin::app::editor
