// The render queue on the timeline: the chips' marks for the driver, what the button tells, the chips'
// edges under a press, and a refresh with no graphics.

#include "app/editor/timeline/render_refresh.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/timeline/timeline_input.h"
#include "app/graphics_renderer/graphics_renderer.h"
#include "app/timeline/lanes.h"

namespace corvelin::app::editor {
namespace {

using testing::OpenedEditor;

// Checks both halves of a repaint: marks under the names of chip buttons from an earlier paint are
// dropped, then the buttons just painted are added. A mark left behind would send the driver to a
// button that is no longer on screen.
TEST(RenderMarks, ChipButtonsOfTheLastPaintReplaceTheOldOnes) {
  // Two of these names belong to chip buttons and must go. The other two merely resemble them and
  // must stay, which shows that the match needs the whole action word and the dash after it.
  drive::NamedMarks marks{
      {"render-stop-gone", {}}, {"render-button", {}}, {"renderer-not-now-x", {}}, {"render-stopper", {}}};
  // A hit's action gives the front of the mark's name and its clip id the end, so Stop on c1
  // becomes render-stop-c1 and Download on c2 becomes renderer-download-c2.
  mark_render_hits(marks, {{"c1", timeline::RenderAction::Stop, {10, 20, 30, 14}},
                           {"c2", timeline::RenderAction::Download, {0, 0, 5, 5}}});
  EXPECT_FALSE(marks.contains("render-stop-gone"));
  EXPECT_FALSE(marks.contains("renderer-not-now-x"));
  EXPECT_TRUE(marks.contains("render-button"));   // not a chip's
  EXPECT_TRUE(marks.contains("render-stopper"));  // no dash after the word
  // The hit's four numbers are left, top, width and height, so 10, 20, 30, 14 becomes an origin of
  // (10, 20) with a size of 30 by 14, not a second corner.
  EXPECT_EQ(marks.at("render-stop-c1"), (ui::Bounds{{10, 20}, {30, 14}}));
  EXPECT_TRUE(marks.contains("renderer-download-c2"));
}

// Builds a block from seconds and sets just the fields these tests read. The label goes into a
// shared constant string because that is how a block holds it, and an empty label is still a
// string here, not a null pointer.
timeline::Block block_at(std::string clip, std::string label, double start, double length) {
  timeline::Block b;
  b.clip = std::move(clip);
  b.label = std::make_shared<const std::string>(std::move(label));
  b.start = Time::from_seconds(start);
  b.duration = Time::from_seconds(length);
  return b;
}

// Gives a clip two keys in one state. The keys are the same for every clip made here, so a test
// tells clips apart by their map key and not by these strings.
timeline::ClipEntries entries_of(timeline::GraphicEntryState state, bool needs_renderer = false) {
  timeline::ClipEntries e;
  e.keys = {"key-1", "key-2"};
  e.fractions = {0, 0};
  e.state = std::move(state);
  e.frames = 30;
  e.needs_renderer = needs_renderer;
  // A clip that waits for the renderer is not live, so the two flags are set as opposites and a
  // test picks both with one argument.
  e.live = !needs_renderer;
  return e;
}

timeline::Lane lane_of(std::string id, timeline::LaneRole role, std::vector<timeline::Block> blocks) {
  timeline::Lane lane;
  lane.id = std::move(id);
  lane.role = role;
  lane.blocks = std::move(blocks);
  return lane;
}

// Runs one refresh over a clip in each of several states and follows the result through the chip
// states, the keys, the tracker and the ordered rows. The clip named loose has entries but no
// block, while the other four have both.
TEST(RenderRefresh, EntriesBecomeStatesRowsInOrderAndTheKeysTheActionsUse) {
  using S = timeline::GraphicEntryState;
  timeline::Lanes lanes;
  // With the playhead at 5 seconds, the block at 4 to 6 lies under it and the one at 20 lies well
  // after it. Both clips are queued, so their places in the expected order can be told apart.
  lanes.lanes = {lane_of("t1", timeline::LaneRole::broll,
                         {block_at("near", "Title", 4, 2), block_at("far", "", 20, 2), block_at("busy", "Card", 30, 2),
                          block_at("idle", "Idle", 40, 2)})};
  // The map iterates as busy, far, idle, loose, near. The rows are expected as busy, loose, near,
  // far, so plain map order would fail the check below.
  const std::map<std::string, timeline::ClipEntries, std::less<>> entries = {
      {"far", entries_of(S{S::Queued{}})},
      {"near", entries_of(S{S::Queued{}}, true)},
      {"busy", entries_of(S{S::Rendering{10, 30, std::chrono::seconds(1)}})},
      {"idle", entries_of(S{S::Idle{}})},
      {"loose", entries_of(S{S::Failed{"boom"}})}};
  timeline::RenderTracker tracker;
  // Puts a clip in the tracker that the entries don't list, so the size check further down fails
  // if the refresh leaves old clips behind.
  tracker.observe("forgotten", {"k"}, S{S::Queued{}}, {});
  const std::pair<std::string, timeline::AddonNeed> need{"Download the graphics renderer (about 0 MB)",
                                                         timeline::AddonNeed{timeline::AddonNeed::Declined{}}};
  // 100 px/s: every clip is 200 px wide.
  const Refreshed r =
      refresh_states({entries, &lanes, 5.0, 100, need, false, std::chrono::steady_clock::now()}, tracker);

  // Five clips have entries and the idle one gets no state, which leaves four. The clip in no lane
  // still counts, so a state doesn't depend on a block being found.
  ASSERT_EQ(r.states.size(), 4u);  // the idle clip has none
  EXPECT_FALSE(r.states.contains("idle"));
  // Only the clip that needs the renderer waits for it; the other queued one is second in line.
  EXPECT_EQ(r.states.at("near").word, "needs renderer");
  EXPECT_EQ(r.states.at("far").chip->text, "Queued · 2nd");
  // Ten of thirty frames is 33.3 percent, and the chip shows it without the fraction. The row
  // below keeps the exact quotient for its progress.
  EXPECT_EQ(r.states.at("busy").chip->text, "33%");
  EXPECT_EQ(r.keys.at("far"), (std::vector<std::string>{"key-1", "key-2"}));
  EXPECT_FALSE(r.keys.contains("idle"));
  // The five are busy, far, idle, loose and near. The idle clip stays tracked although it has
  // neither a state nor keys in the result.
  EXPECT_EQ(tracker.size(), 5u);  // the entries', not the clip no longer listed

  std::vector<std::string> order;
  for (const render_view::RenderRow& row : r.rows) order.push_back(row.key);
  // The rendering clip comes first, then the failed one, then the two that are queued, with the
  // one under the playhead ahead of the later one.
  EXPECT_EQ(order, (std::vector<std::string>{"busy", "loose", "near", "far"}));
  const render_view::RenderRow& busy = r.rows[0];
  EXPECT_EQ(busy.title, "Card");
  EXPECT_EQ(busy.state, render_view::RowState::rendering);
  EXPECT_EQ(busy.colour, 0x2F8F9Au);
  EXPECT_DOUBLE_EQ(busy.start, 30);
  EXPECT_DOUBLE_EQ(busy.progress, 10.0 / 30);
  // The row's detail and the chip state's title are the same text, so a change to the wording has
  // to reach both.
  EXPECT_EQ(busy.detail, r.states.at("busy").title);
  EXPECT_EQ(busy.actions, std::vector<timeline::RenderAction>{timeline::RenderAction::Stop});
  // With no block to read from, the row falls back to the clip id as its title, to a start of 0
  // and to a colour other than the one the clips on the lane get.
  const render_view::RenderRow& loose = r.rows[1];  // in no lane
  EXPECT_EQ(loose.title, "loose");
  EXPECT_EQ(loose.colour, 0x8B6FD6u);
  EXPECT_EQ(loose.start, 0);
  EXPECT_EQ(r.rows[3].title, "far");  // an empty label gives the clip id
}

// A graphic's row takes its title, colour and start from the first block of its clip, among lanes of other
// clips; a clip listed twice keeps its first place, and the clips without entries change nothing.
TEST(RenderRefresh, AGraphicIsPlacedByTheFirstBlockOfItsClip) {
  using S = timeline::GraphicEntryState;
  std::vector<timeline::Block> talk;
  // Fifty blocks at seconds 0 to 49 come before the card in the same lane. None of their clips has
  // entries, so they must add no rows and must not be taken for the card's block.
  for (int i = 0; i < 50; ++i) talk.push_back(block_at("talk" + std::to_string(i), "Talk", i, 1));
  talk.push_back(block_at("card", "First", 60, 2));
  timeline::Lanes lanes;
  // The card has a block in both lanes, at 60 and at 70 seconds. Lane order decides, so the row
  // takes the label First and the start 60, and the later block is passed over.
  lanes.lanes = {lane_of("t0", timeline::LaneRole::broll, std::move(talk)),
                 lane_of("t1", timeline::LaneRole::graphics,
                         {block_at("card", "Second", 70, 2), block_at("title", "Title", 80, 2)})};
  const std::map<std::string, timeline::ClipEntries, std::less<>> entries = {
      {"card", entries_of(S{S::Failed{"boom"}})}, {"title", entries_of(S{S::Failed{"boom"}})}};
  timeline::RenderTracker tracker;
  const Refreshed r =
      refresh_states({entries, &lanes, 0, 100, std::nullopt, false, std::chrono::steady_clock::now()}, tracker);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0].key, "card");
  EXPECT_EQ(r.rows[0].title, "First");
  EXPECT_DOUBLE_EQ(r.rows[0].start, 60);
  EXPECT_EQ(r.rows[0].colour, 0x2F8F9Au);
  EXPECT_EQ(r.rows[1].title, "Title");
  EXPECT_DOUBLE_EQ(r.rows[1].start, 80);
  EXPECT_EQ(r.states.size(), 2u);

  // The second refresh uses the same tracker with no entries at all. The lanes still hold blocks,
  // yet rows and states come out empty and the tracker lets go of both clips.
  const std::map<std::string, timeline::ClipEntries, std::less<>> none;
  const Refreshed empty =
      refresh_states({none, &lanes, 0, 100, std::nullopt, false, std::chrono::steady_clock::now()}, tracker);
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_TRUE(empty.states.empty());
  EXPECT_EQ(tracker.size(), 0u);
}

// Step by step, what the kept refresh hands on is what a refresh of its own would make, and it is made again
// exactly when an input or what the tracker tells changed.
TEST(RenderRefresh, AKeptRefreshIsMadeAgainOnlyWhenWhatItIsMadeFromChanged) {
  using S = timeline::GraphicEntryState;
  using Entries = std::map<std::string, timeline::ClipEntries, std::less<>>;
  // Every call makes a new lanes object, so the two results differ as pointers as well as in where
  // clip a starts: at 4 seconds it comes before b and c, at 30 after them.
  const auto lanes_with = [](double first) {
    auto lanes = std::make_shared<timeline::Lanes>();
    lanes->lanes = {lane_of("t1", timeline::LaneRole::broll,
                            {block_at("a", "A", first, 2), block_at("b", "B", 10, 2), block_at("c", "C", 20, 2)})};
    return std::shared_ptr<const timeline::Lanes>(std::move(lanes));
  };
  const auto lanes = lanes_with(4);
  const auto moved = lanes_with(30);
  const Entries rendering = {{"a", entries_of(S{S::Queued{}})},
                             {"b", entries_of(S{S::Rendering{5, 10, std::chrono::seconds(1)}})},
                             {"c", entries_of(S{S::Queued{}})}};
  // The same clips with b finished, so the move from rendering to made reaches the tracker as a
  // change between two refreshes.
  Entries made = rendering;
  made.at("b") = entries_of(S{S::Ready{}});
  const std::pair<std::string, timeline::AddonNeed> need{"Download it?", timeline::AddonNeed{}};
  // A fixed starting point makes the gaps between steps exact, so the flash steps don't depend on
  // how fast the test runs.
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  using std::chrono::milliseconds;
  struct Step {
    const char* name;
    const Entries* entries;
    bool entries_changed;
    std::shared_ptr<const timeline::Lanes> lanes;
    double playhead, pps;
    bool needs, reduce_motion;
    std::chrono::steady_clock::time_point now;
    // The value the kept refresh must return for this step: true when it made its result again,
    // false when it handed on the one it had.
    bool made_again;
  };
  // The steps run in order and each is compared with the one before, so moving or removing one
  // changes what the next expects. After b is made at 300 ms, time alone causes a new result at
  // 800 and at 2100 ms, because the flash is still changing; by 2500 ms nothing is left to change.
  const std::vector<Step> steps = {
      {"the first", &rendering, true, lanes, 0, 100, false, false, t0, true},
      {"all as before, later", &rendering, false, lanes, 0, 100, false, false, t0 + milliseconds(40), false},
      {"the playhead moved", &rendering, false, lanes, 25, 100, false, false, t0 + milliseconds(80), true},
      {"zoomed", &rendering, false, lanes, 25, 20, false, false, t0 + milliseconds(120), true},
      {"the renderer is missing", &rendering, false, lanes, 25, 20, true, false, t0 + milliseconds(160), true},
      {"motion reduced", &rendering, false, lanes, 25, 20, true, true, t0 + milliseconds(200), true},
      {"other lanes", &rendering, false, moved, 25, 20, true, true, t0 + milliseconds(240), true},
      {"one was made", &made, true, moved, 25, 20, false, false, t0 + milliseconds(300), true},
      {"its flash moves on", &made, false, moved, 25, 20, false, false, t0 + milliseconds(800), true},
      {"the flash is over", &made, false, moved, 25, 20, false, false, t0 + milliseconds(2100), true},
      {"and stays over", &made, false, moved, 25, 20, false, false, t0 + milliseconds(2500), false},
  };
  RefreshKept kept;
  // A refresh changes the tracker it is given, so the two ways of refreshing need one each. With a
  // shared tracker, the first call would use up the change that the second is meant to see.
  timeline::RenderTracker kept_tracker, fresh_tracker;
  for (const Step& step : steps) {
    const RefreshInputs in{
        *step.entries,      step.lanes.get(), step.playhead, step.pps, step.needs ? std::optional(need) : std::nullopt,
        step.reduce_motion, step.now};
    // The kept refresh has to run before its states, rows and keys are read, since they show the
    // result of its latest call. The comparisons below hold for skipped steps too, so a wrong skip
    // shows up as old content.
    EXPECT_EQ(kept.refresh(in, step.lanes, step.entries_changed, kept_tracker), step.made_again) << step.name;
    const Refreshed fresh = refresh_states(in, fresh_tracker);
    EXPECT_EQ(*kept.states(), fresh.states) << step.name;
    EXPECT_EQ(kept.rows(), fresh.rows) << step.name;
    EXPECT_EQ(kept.keys(), fresh.keys) << step.name;
  }
}

TEST(RenderRefresh, TheRendererIsOfferedOnlyWhereItCanBeDownloadedAndIsNotInstalled) {
  // A default renderer has no store to download from, so nothing is offered whatever its state.
  EXPECT_FALSE(renderer_need(graphics_renderer::GraphicsRenderer{}));
  using graphics_renderer::AddonState;
  // An installed add-on draws the clip, so a clip still rendering is not offered the download meanwhile.
  const std::pair<const char*, AddonState> installed[] = {
      {"installed", AddonState{AddonState::Present{1, "HyperFrames"}}},
      {"not installed", AddonState{AddonState::NotInstalled{}}},
      {"lacking pieces", AddonState{AddonState::Incomplete{{"Node"}}}},
  };
  for (const auto& [name, state] : installed) {
    graphics_renderer::GraphicsRenderer renderer;
    // The store is what makes a download possible. With it set in each round, the add-on's state
    // alone decides the outcome.
    renderer.store = std::make_shared<graphics_renderer::AddonStore>();
    renderer.state = state;
    // A partly installed add-on counts as missing here: of the three states, just the present one
    // gives no offer.
    EXPECT_EQ(renderer_need(renderer).has_value(), !std::holds_alternative<AddonState::Present>(state.value)) << name;
  }
}

TEST(RenderRefresh, WithoutGraphicsNothingShowsAndChipMarksGo) {
  OpenedEditor opened;
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    (*e.marks)["render-retry-old"] = {};
    // Plants a card, a row and a chip mark as if a graphic had been there, so the empty results
    // below prove that the refresh clears them and not that they were empty from the start.
    e.render_queue.card = "old";
    e.render_queue.rows = {render_view::RenderRow{}};
    render_refresh(e, std::chrono::steady_clock::now());
    EXPECT_TRUE(e.timeline_panel_state.render_states->empty());
    EXPECT_TRUE(e.render_queue.rows.empty());
    EXPECT_FALSE(e.marks->contains("render-retry-old"));
    EXPECT_FALSE(e.render_queue.card);
    EXPECT_FALSE(render_button(e, cx));
  });
}

// Drives real presses through the timeline and reads the outcome from the gesture: a press the
// chip takes leaves none, while a miss falls through to the ruler and starts one.
TEST(RenderChips, APressOnTheRightOrBottomEdgeMisses) {
  OpenedEditor opened;
  struct Case {
    float x, y;
    bool hits;
  };
  // The chip's button covers 100..140 by 10..24 over the ruler, where a miss starts a scrub.
  const std::vector<Case> cases = {{100, 10, true}, {139.9f, 23.9f, true}, {140, 15, false}, {120, 24, false}};
  for (const Case& c : cases) {
    opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
      OpenProject& open = *e.state.open_project();
      *e.timeline_panel_state.surface = ui::Bounds{{0, 0}, {1000, 300}};
      *e.timeline_panel_state.render_hits = {{"clip", timeline::RenderAction::Retry, {100, 10, 40, 14}}};
      // A gesture left from opening the project or from an earlier case would read as a miss, so
      // it is cleared right before the press.
      open.timeline.gesture.reset();
      timeline_press(e, ui::MouseDownEvent{{c.x, c.y}, ui::MouseButton::left, 1, {}}, nullptr, cx);
      // Left and top edges belong to the button, right and bottom don't. With a left edge of 100
      // and a width of 40, 139.9 hits and 140 misses; with a top of 10 and a height of 14, 23.9
      // hits and 24 misses.
      EXPECT_EQ(!open.timeline.gesture.has_value(), c.hits) << c.x << "," << c.y;
      open.timeline.gesture.reset();
    });
  }
}

}  // namespace
}  // namespace corvelin::app::editor
