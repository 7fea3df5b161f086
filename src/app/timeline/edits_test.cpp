#include "app/timeline/edits.h"

#include "app/timeline/timeline.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/coordinator/project_coordinator.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::timeline {
namespace {

using namespace test_timeline;

const Instant t0{};

Clip sped(Clip c, double speed) {
  c.speed = speed;
  return c;
}

// Screen takes t1 (0-4, from 1 s in) and t2 (4-6, from 5 s in) of a ten-second file; B-roll r1 (1-3) and
// r2 (5-6, from 3 s in) of a file of unknown length; a Mic take linked with t1; zoom regions 1-2 and 4-5.
Project sample() {
  Project p = test_timeline::timeline({
      video("v1", "Screen", RippleMode::cut,
            {linked(at_source(media_clip("t1", 0, 4), 1), "g1"), at_source(media_clip("t2", 4, 2), 5)}),
      video("v2", "B-roll", RippleMode::follow,
            {media_clip("r1", 1, 2, "med_b"), at_source(media_clip("r2", 5, 1, "med_b"), 3)}),
      audio("a1", "Mic", RippleMode::cut, {linked(at_source(media_clip("m1", 0, 3), 1), "g1")}),
      zoom_track("z1", RippleMode::off, {zoom_clip("zr", 1, 1), zoom_clip("zs", 4, 1)}),
  });
  p.media[0].duration = sec(10);
  p.media.push_back(MediaItem::with_id("med_b", "/media/b.mov", MediaKind::video, MediaRole::camera));
  for (MediaItem& item : p.media) {
    item.hasVideo = true;
    item.hasAudio = true;
  }
  return p;
}

TEST(TimelineEdits, SplitTakesOneClipPerLinkGroupAcrossTheTime) {
  const Project p = sample();
  const auto blade_of = [](const std::optional<Edit>& edit) {
    EXPECT_TRUE(edit.has_value());
    if (!edit) return std::vector<std::string>{};
    EXPECT_EQ(edit->label, "Split Clip");
    return *std::get<BladeArgs>(edit->commands.at(0).value).clipIDs;
  };
  // Linked t1 and m1 across 1 s, r1 too; t2 is away from it.
  EXPECT_EQ(blade_of(split_at(p, {"m1", "r1", "t1", "t2"}, sec(1.5))), (std::vector<std::string>{"m1", "r1"}));
  // Nothing selected: the first take clip across the time on an unlocked cut track.
  EXPECT_EQ(blade_of(split_at(p, {}, sec(4.5))), std::vector<std::string>{"t2"});
  Project locked = p;
  locked.videoTracks[0].locked = true;
  EXPECT_EQ(blade_of(split_at(locked, {}, sec(1))), std::vector<std::string>{"m1"});
  // Exactly on an edge nothing lies across it.
  EXPECT_FALSE(split_at(p, {"t2"}, sec(4)).has_value());
  EXPECT_FALSE(split_at(p, {}, sec(8)).has_value());
  EXPECT_EQ(split("zr", sec(1.5)),
            (Edit{"Split Clip", {BladeArgs{.at = sec(1.5), .clipIDs = std::vector<std::string>{"zr"}}}}));
}

TEST(TimelineEdits, MovesAndRanges) {
  EXPECT_FALSE(move_take(sec(2), sec(2), sec(2)).has_value());
  EXPECT_FALSE(move_take(sec(2), sec(2), sec(3)).has_value());
  EXPECT_FALSE(move_take(sec(2), sec(2), sec(4)).has_value());
  const auto later = move_take(sec(2), sec(2), sec(6));
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(*later, (Edit{"Move Clip", {MoveTimeArgs{.range = TimeRange{sec(2), sec(2)}, .to = sec(6)}}}));

  EXPECT_FALSE(move_follow({"r1"}, Time{}, std::nullopt).has_value());
  const auto moved = move_follow({"r1"}, sec(-1), std::nullopt);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(
      *moved,
      (Edit{"Move Clip",
            {MoveClipsArgs{.clipIDs = {"r1"}, .delta = sec(-1), .includeLinked = true, .mode = MoveMode::place}}}));
  const auto to_track = move_follow({"r1"}, Time{}, std::string("v9"));
  ASSERT_TRUE(to_track.has_value());
  EXPECT_EQ(
      *to_track,
      (Edit{"Move to Track",
            {MoveClipsArgs{.clipIDs = {"r1"}, .toTrackID = "v9", .includeLinked = true, .mode = MoveMode::place}}}));
  EXPECT_EQ(layout_range("lr", sec(1), sec(2)).label, "Layout Change");
}

TEST(TimelineEdits, TrimLimitsWorkedOutByHand) {
  Project p = sample();
  struct Case {
    const char* what;
    BlockKind kind;
    const char* clip;
    bool end;
    double low, high;
  };
  const Case cases[] = {
      // t1 ends at 4 and may shrink to 0.15 s; m1 (linked, 3 s) keeps it above 1.15. Its file of 10 s,
      // from 1 s on, lets it reach 9; the next take does not stop it.
      {"take end", BlockKind::Take, "t1", true, 1.15, 9},
      // Its start: 0.15 s from the shorter linked clip's end; the file's start would be at -1, so 0.
      {"take start", BlockKind::Take, "t1", false, 0, 2.85},
      // A floating clip stops at its neighbours; its file's length is unknown.
      {"floating end", BlockKind::Floating, "r1", true, 1.15, 5},
      {"floating start", BlockKind::Floating, "r1", false, 1, 2.85},
      {"second floating start", BlockKind::Floating, "r2", false, 3, 5.85},
      // Regions keep 0.3 s and stop at the next region.
      {"zoom end", BlockKind::Zoom, "zr", true, 1.3, 4},
      {"zoom start", BlockKind::Zoom, "zs", false, 2, 4.7},
  };
  for (const Case& c : cases) {
    const auto limits = trim_limits(p, c.kind, c.clip, c.end);
    ASSERT_TRUE(limits.has_value()) << c.what;
    EXPECT_EQ(limits->first, sec(c.low)) << c.what;
    EXPECT_EQ(limits->second, sec(c.high)) << c.what;
  }
  // At double speed from 5 s into the file, t2's start may go back 2.5 s and its end reach 4.5 s on.
  p.videoTracks[0].clips[1] = sped(p.videoTracks[0].clips[1], 2);
  EXPECT_EQ(trim_limits(p, BlockKind::Take, "t2", false), (std::pair{sec(1.5), sec(5.85)}));
  // (10 - 5 - 4) / 2 = 0.5 s of file left after its end.
  EXPECT_EQ(trim_limits(p, BlockKind::Take, "t2", true), (std::pair{sec(4.15), sec(6.5)}));
  // A speed of 0 or NaN divides by the smallest positive double: the reach saturates, nothing breaks.
  for (const double speed : {0.0, std::nan("")}) {
    p.videoTracks[0].clips[1].speed = speed;
    const auto limits = trim_limits(p, BlockKind::Take, "t2", true);
    ASSERT_TRUE(limits.has_value());
    EXPECT_GE(limits->second, sec(6));
  }
  // Held edges, loops and freeze frames are not bound by their file.
  Project held = sample();
  held.videoTracks[0].clips[1].loop = true;
  EXPECT_EQ(trim_limits(held, BlockKind::Take, "t2", true)->second, farthest);
  EXPECT_FALSE(trim_limits(held, BlockKind::Take, "missing", true).has_value());
}

TEST(TimelineEdits, TrimRippling) {
  const Project p = sample();
  EXPECT_FALSE(trim_rippling(p, BlockKind::Take, "t1", true, sec(4), true).has_value());
  EXPECT_FALSE(trim_rippling(p, BlockKind::Take, "missing", true, sec(3), true).has_value());
  EXPECT_EQ(
      *trim_rippling(p, BlockKind::Take, "t1", true, sec(3), true),
      (Edit{"Trim Clip",
            {TrimArgs{.clipID = "t1", .edge = ClipEdge::end, .to = sec(3), .ripple = true, .includeLinked = true}}}));
  EXPECT_EQ(
      *trim_rippling(p, BlockKind::Floating, "r1", false, sec(1.5), true),
      (Edit{"Trim Clip",
            {TrimArgs{
                .clipID = "r1", .edge = ClipEdge::start, .to = sec(1.5), .ripple = false, .includeLinked = true}}}));
  EXPECT_EQ(*trim_rippling(p, BlockKind::Zoom, "zr", false, sec(0.5), true), zoom_range("zr", sec(0.5), sec(1.5)));
}

TEST(TimelineEdits, DeleteLabelsAndCommandOrder) {
  const Project p = sample();
  const Lanes lanes = Lanes::read(p);
  struct Case {
    std::set<std::string> selection;
    const char* label;
    std::vector<std::string> commands;
  };
  const Case cases[] = {
      {{"zr"}, "Zoom Change", {"removeZoom"}},
      {{"zr", "zs"}, "Zoom Change", {"removeZoom"}},
      {{"r1", "zr"}, "Delete Clips", {"removeClips", "removeZoom"}},
      {{"m1", "t1"}, "Delete Clip", {"removeClips"}},  // one link group
      {{"t1", "t2"}, "Delete Clips", {"removeClips"}},
      {{"r1", "t2"}, "Delete Clips", {"removeClips", "removeClips"}},
  };
  for (const Case& c : cases) {
    const auto edit = delete_rippling(p, c.selection, lanes, true);
    ASSERT_TRUE(edit.has_value()) << c.label;
    EXPECT_EQ(edit->label, c.label);
    std::vector<std::string> names;
    for (const EditCommand& command : edit->commands) names.emplace_back(command.name());
    EXPECT_EQ(names, c.commands) << c.label;
  }
  // Floating clips lift, takes ripple as the setting says.
  const auto mixed = delete_rippling(p, {"r1", "t2"}, lanes, true);
  EXPECT_EQ(std::get<RemoveClipsArgs>(mixed->commands[0].value).ripple, false);
  EXPECT_EQ(std::get<RemoveClipsArgs>(mixed->commands[1].value).ripple, true);
  EXPECT_FALSE(delete_rippling(p, {"t1", "gone"}, lanes, true).has_value());
  EXPECT_FALSE(delete_rippling(p, {}, lanes, true).has_value());
}

TEST(TimelineEdits, PreviewDryRunsOnACopy) {
  const Project p = sample();
  const std::vector<EditCommand> good = {BladeArgs{.at = sec(2), .clipIDs = std::vector<std::string>{"r1"}}};
  const auto split_copy = preview(p, good);
  ASSERT_TRUE(split_copy.has_value()) << split_copy.error();
  EXPECT_EQ(split_copy.value().videoTracks[1].clips.size(), 3u);
  EXPECT_EQ(p.videoTracks[1].clips.size(), 2u);

  const std::vector<EditCommand> second_fails = {good[0],
                                                 RemoveZoomArgs{.clipIDs = std::vector<std::string>{"no_such"}}};
  const auto failed = preview(p, second_fails);
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().starts_with("Command 2 of 2: ")) << failed.error();
  const std::vector<EditCommand> alone = {second_fails[1]};
  const auto one = preview(p, alone);
  ASSERT_FALSE(one.has_value());
  EXPECT_FALSE(one.error().starts_with("Command")) << one.error();
}

TEST(TimelineEdits, NamesOfStepsAndAuthors) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"system", "Nimbrello"}, Case{"agent:", ""}, Case{"agent:story-writer", "Story Writer"},
                        Case{"agent:my  agent_two", "My Agent Two"}, Case{"ßeta", "SSeta"}, Case{"éclair", "Éclair"}}) {
    EXPECT_EQ(author_name(c.in), c.out) << c.in;
  }
  EXPECT_EQ(step_name("", "user"), "Edit");
  EXPECT_EQ(step_name("Split Clip", ""), "Split Clip");
  EXPECT_EQ(step_name("Trim", "agent:story-writer"), "Trim (Story Writer)");
  EXPECT_EQ(reason(""), "");
  EXPECT_EQ(reason("ßig"), "SSig");
  EXPECT_EQ(reason("no such clip"), "No such clip");
}

TEST(TimelineEdits, AReasonUpperCasesOnlyItsFirstCharacter) {
  const struct {
    std::string_view text;
    std::string_view upper;
  } cases[] = {
      {"not found: trk_1", "Not found: trk_1"},
      {"Already upper", "Already upper"},
      {"über alles", "Über alles"},  // two bytes, not a byte at a time
      {"ßtraße", "SStraße"},         // full upper-casing may lengthen it; the rest stays
      {"élan vital", "Élan vital"},
      {"1 clip", "1 clip"},
      {"\xff"
       "bad",
       "\xEF\xBF\xBD"
       "bad"},  // a bad byte becomes U+FFFD, the rest stays
  };
  for (const auto& c : cases) EXPECT_EQ(reason(c.text), c.upper) << c.text;
}

TEST(TimelineEdits, TimelineCommandsSayWhyTheyDoNothing) {
  Timeline t(std::make_shared<const Project>(sample()), 3);
  EXPECT_EQ(t.split_at_playhead(sec(8), t0), TimelineMsg{msg::None{}});
  EXPECT_EQ(t.notice->text, "Nothing to split at the playhead.");

  Project locked = sample();
  locked.videoTracks[1].locked = true;
  t.set_project(std::make_shared<const Project>(locked), 4, t0);
  t.selection = {"r1"};
  EXPECT_EQ(t.split_at_playhead(sec(2), t0), TimelineMsg{msg::None{}});
  EXPECT_EQ(t.notice->text, "B-roll is locked.");
  // A locked clip away from the time does not stop the split of the others.
  t.selection = {"r1", "t2"};
  EXPECT_TRUE(std::holds_alternative<msg::Edit>(t.split_at_playhead(sec(4.5), t0)));
  EXPECT_EQ(t.delete_selection(t0), TimelineMsg{msg::None{}});
  t.notice.reset();
  t.selection.clear();
  EXPECT_EQ(t.delete_selection(t0), TimelineMsg{msg::None{}});
  EXPECT_FALSE(t.notice.has_value());

  // The Layout lane stands for no track; an index past the lanes is nothing either.
  ASSERT_TRUE(t.lanes->lanes[1].id.empty());
  EXPECT_EQ(t.cycle_ripple(1, t0), TimelineMsg{msg::None{}});
  EXPECT_EQ(t.cycle_ripple(99, t0), TimelineMsg{msg::None{}});
  EXPECT_EQ(t.cycle_ripple(0, t0), TimelineMsg{msg::None{}});  // B-roll, locked
}

TEST(TimelineEdits, BatchesCommitThroughTheCoordinator) {
  ProjectCoordinator coordinator(sample(), 1);
  Timeline t(coordinator.snapshot().project, coordinator.revision());
  const auto commit = [&](const TimelineMsg& message) {
    const auto* edit = std::get_if<msg::Edit>(&message);
    EXPECT_NE(edit, nullptr);
    if (edit == nullptr) return std::string();
    EXPECT_EQ(edit->batch.author, "user");
    EXPECT_EQ(edit->batch.expectedRevision, t.revision);
    const auto result = coordinator.apply(edit->batch);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().to_string());
    const ProjectSnapshot now = coordinator.snapshot();
    t.set_project(now.project, now.revision, t0);
    return coordinator.next_steps().undo->label;
  };

  // Nothing selected: the take under the playhead splits.
  EXPECT_EQ(commit(t.split_at_playhead(sec(5), t0)), "Split Clip");
  EXPECT_EQ(spans(t.project->videoTracks[0]), "t1 0-4, " + t.project->videoTracks[0].clips[1].id + " 4-5, " +
                                                  t.project->videoTracks[0].clips[2].id + " 5-6");

  t.selection = {"r1"};
  EXPECT_EQ(commit(t.delete_selection(t0)), "Delete Clip");
  EXPECT_EQ(spans(t.project->videoTracks[1]), "r2 5-6");
  EXPECT_TRUE(t.selection.empty());

  const std::size_t screen = 3;  // B-roll, Layout, Zoom, then Screen
  ASSERT_EQ(t.lanes->lanes[screen].name, "Screen");
  EXPECT_EQ(commit(t.cycle_ripple(screen, t0)), "Set Screen to follow");
  EXPECT_EQ(t.project->videoTracks[0].rippleMode, RippleMode::follow);
  EXPECT_EQ(t.revision, 4);
}

}  // namespace
}  // namespace corvelin::app::timeline
