// Where a drop on the lanes lands, and Library items landed on a project opened through a real engine host.

#include "app/library_view/placing.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/library_tabs/groups.h"
#include "app/library_tabs/testing/library_fixture.h"
#include "app/timeline/timeline.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::library_view {
namespace {

using namespace test_timeline;
using library_tabs::place::DropSpot;

// NaN compares false with everything, so a range check of the form x < 0 would let it through. The
// last case of the table holds landing_at to refusing it.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(LibraryDrop, LandsOnTheLaneUnderThePointerAndNowhereElse) {
  timeline::Timeline t;
  // One video lane and one sound lane, each with a clip, so the table can tell which track a
  // height picks. The clip on v1 starts at 2 s, which leaves 1.5 s empty and puts 2.3 s on the
  // clip.
  t.lanes = std::make_shared<const timeline::Lanes>(timeline::Lanes::read(test_timeline::timeline({
      video("v1", "B-roll", RippleMode::off, {media_clip("sixty", 2, 0.6)}),
      audio("a1", "Mic", RippleMode::cut, {media_clip("mic", 0, 3)}),
  })));
  // The rows are laid out from the lanes, so the lanes have to be set first.
  t.rows = timeline::Rows::lay_out(*t.lanes, {});
  t.viewport.duration = 20;
  // At 100 px a second, 1000 px shows 10 s of the 20 s, so x divided by 100 is the time in
  // seconds: 150 px is 1.5 s.
  t.viewport.width = 1000;
  t.viewport.zoom = 100.0;  // 100 px a second from 0
  t.viewport.rows_top = 84;
  // 84 is where the rows start, 24 steps past the group header and 15 goes into the first lane,
  // giving y = 123. The header case at y = 94 stays inside those 24 px and lands nowhere.
  const double broll = 84 + 24 + 15;
  struct Case {
    const char* what;
    double x, y;
    std::optional<DropSpot> expected;
  };
  // In the 48 kHz case one sample is 14,700 of the 705,600,000 units in a second. 1.00001 s is
  // 7,056 units past the whole second, less than half a sample, so the expected time is exactly
  // one second.
  const Case cases[] = {
      {"empty part of a lane", 150, broll, DropSpot{"v1", Time::from_seconds(1.5), false}},
      {"on a clip", 230, broll, DropSpot{"v1", Time::from_seconds(2.3), false}},
      {"the left edge", 0, broll, DropSpot{"v1", Time{0}, false}},
      {"1.00001 s: on the 48 kHz grid", 100.001, broll, DropSpot{"v1", Time{705'600'000}, false}},
      {"the sound lane", 50, 84 + 166 + 40, DropSpot{"a1", Time::from_seconds(0.5), false}},
      {"the ruler", 150, 10, std::nullopt},
      {"a group header", 150, 84 + 10, std::nullopt},
      {"below every lane", 50, 84 + 300, std::nullopt},
      {"left of the surface", -1, broll, std::nullopt},
      {"NaN", nan, nan, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(landing_at(t, c.x, c.y), c.expected) << c.what;

  t.lanes.reset();  // nothing laid out yet
  // The same point landed on v1 at 1.5 s while the lanes were there, so only their absence can
  // make this empty.
  EXPECT_EQ(landing_at(t, 150, broll), std::nullopt);
}

using editor::Editor;
using editor::OpenProject;
using editor::testing::notice_of;
using editor::testing::OpenedEditor;

// Takes the first match in group order, with an empty search text, and returns a copy, so the item
// stays usable after a landing has changed the project. Empty when no id starts with the prefix.
std::optional<library_tabs::Item> first_item(const OpenProject& open, library_tabs::Tab tab, std::string_view sub,
                                             std::string_view prefix) {
  for (const library_tabs::Group& group : library_tabs::groups_in(tab, sub, *open.snapshot, "", std::nullopt)) {
    for (const library_tabs::Item& item : group.items) {
      if (item.id.starts_with(prefix)) return item;
    }
  }
  return std::nullopt;
}

TEST(LibraryLanding, PlacesAsOneStepRefusesInWordsAndPicksWithTheSelection) {
  OpenedEditor opened;
  OpenProject& open = opened.open();
  const std::optional<library_tabs::Item> transition =
      first_item(open, library_tabs::Tab::Effects, "Transitions", "transition:");
  ASSERT_TRUE(transition);
  // Baseline for both landings below: the refused one must leave it as it is, the accepted one
  // must raise it by exactly one.
  const std::int64_t revision = open.timeline.revision;

  // Far from any cut the transition is refused in words, and nothing changes.
  opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.land_item(*transition, DropSpot{std::nullopt, Time::from_seconds(500), false}, host);
    });
  });
  // Stops the test here when there is no notice, since the next line dereferences it.
  ASSERT_TRUE(notice_of(open));
  EXPECT_FALSE(notice_of(open)->empty());
  EXPECT_EQ(open.timeline.revision, revision);

  // The take of the recording lands at the playhead as one undo step.
  const std::optional<library_tabs::Item> take = first_item(open, library_tabs::Tab::Media, "All", "take:");
  ASSERT_TRUE(take);
  opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.land_item(*take, DropSpot{std::nullopt, Time{0}, true}, host);
    });
  });
  // Exactly one more: a landing split into two edits would give revision + 2 and take two undos.
  EXPECT_EQ(open.timeline.revision, revision + 1);
  EXPECT_TRUE(open.undo_name.has_value());

  // A pick remembers the selection it was made with.
  opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
    // Set before the pick, because the pick records whatever is selected at that moment.
    e.state.open_project()->timeline.selection = {"clip-a"};
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.pick_item(take->id, host);
    });
  });
  opened.h().with([&](Editor& e) {
    EXPECT_EQ(e.library_view.library.library_item, take->id);
    EXPECT_EQ(e.library_view.library.picked_selection, (std::set<std::string>{"clip-a"}));
  });
}

// Like first_item but keeps every match, in group order; empty when there is none.
std::vector<library_tabs::Item> items_of(const OpenProject& open, library_tabs::Tab tab, std::string_view sub,
                                         std::string_view prefix) {
  std::vector<library_tabs::Item> out;
  for (const library_tabs::Group& group : library_tabs::groups_in(tab, sub, *open.snapshot, "", std::nullopt))
    for (const library_tabs::Item& item : group.items)
      if (item.id.starts_with(prefix)) out.push_back(item);
  return out;
}

TEST(LibraryLanding, CaptionStylesNeedCaptionsAndCameraMovesComeBackOnlyToTheirOpening) {
  (void)library_tabs::testing::overlays_folder();
  OpenedEditor opened;
  OpenProject& open = opened.open();
  const std::int64_t revision = open.timeline.revision;
  const std::optional<library_tabs::Item> style = first_item(open, library_tabs::Tab::Text, "Captions", "caption:");
  ASSERT_TRUE(style);
  opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.land_item(*style, DropSpot{std::nullopt, Time{0}, false}, host);
    });
  });
  EXPECT_EQ(notice_of(open), "Add captions first, on the Script tab's Words.");
  EXPECT_EQ(open.timeline.revision, revision);

  // The engine puts the move on the selected take clip in the background and the editor follows it.
  const std::vector<library_tabs::Item> moves = items_of(open, library_tabs::Tab::Effects, "Effects", "camera-move:");
  // Two different moves are needed: the first is applied and then refused as a repeat, so the late
  // answer has to be tried with one the clip does not have yet.
  ASSERT_GE(moves.size(), 2u);
  // The first clip of the first video track that has any; land_move selects it, as the move goes
  // onto the selected clip.
  std::string clip;
  for (const Track& track : open.snapshot->videoTracks)
    if (!track.clips.empty() && clip.empty()) clip = track.clips.front().id;
  ASSERT_FALSE(clip.empty());
  // Lands a move on the clip and returns what was written to stderr meanwhile, where the "camera
  // move:" line shows that the editor followed an answer. The notice is cleared first, so one
  // found afterwards comes from this landing and not from an earlier one.
  const auto land_move = [&](const library_tabs::Item& move, bool reopened) {
    return editor::testing::stderr_of([&] {
      opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
        OpenProject& o = *e.state.open_project();
        o.timeline.notice.reset();
        o.timeline.selection = {clip};
        with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
          view.land_item(move, DropSpot{std::nullopt, Time{0}, false}, host);
        });
        // As if the project had closed and another opened before the engine answered.
        if (reopened) o.opening += 1;
      });
    });
  };
  const std::string applied = land_move(moves[0], false);
  ASSERT_NE(applied.find("corvelin-app: camera move: "), std::string::npos) << applied << notice_of(open).value_or("");
  EXPECT_NE(applied.find(" on " + clip + " ("), std::string::npos) << applied;
  // Only a rise is asked for, not a step of one, so the number of revisions a move takes is left
  // open.
  EXPECT_GT(open.timeline.revision, revision);

  // The same move again is refused before the engine is asked.
  EXPECT_EQ(land_move(moves[0], false).find("camera move:"), std::string::npos);
  EXPECT_EQ(notice_of(open), fmt::format("That take has the {} on already.", moves[0].name));

  // A late answer for an earlier opening shows nothing and is not followed.
  const std::string late = land_move(moves[1], true);
  EXPECT_EQ(late.find("camera move:"), std::string::npos) << late;
  // land_move cleared the notice before landing, so an empty one here means the late answer set
  // none.
  EXPECT_FALSE(notice_of(open)) << *notice_of(open);
}

}  // namespace
}  // namespace corvelin::app::library_view
