// The canvas's press, move and release on an opened project whose one recording fills the picture as the
// layout's camera pane, with a title over it.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "core/coordinator/project_coordinator.h"
#include "core/model/project.h"
#include "media/render/scene/live_overrides.h"
#include "ui/input/platform_input.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;
using testing::OpenedEditor;

// The picture laid out at (100, 50), 960 × 540.
const Rect kStage{100, 50, 960, 540};

// The flags stand for what the handlers read from a real event: `control` turns snapping off, so a
// test can expect exact fractions, and `held` false leaves the pressed button unset, which a
// running drag takes as its release.
ui::MouseMoveEvent move_to(double x, double y, bool control = false, bool held = true) {
  ui::MouseMoveEvent event;
  event.position = {static_cast<float>(x), static_cast<float>(y)};
  if (held) event.pressed_button = ui::MouseButton::left;
  event.modifiers.control = control;
  return event;
}

// A title in the middle of the picture over the recording's first 2 s.
constexpr std::string_view kAddTitle =
    R"({"label":"Add title","author":"user","commands":[{"addTrack":{"kind":"video","name":"Titles","id":"trk_titles"}},)"
    R"({"insertClip":{"trackID":"trk_titles","clip":{"id":"clip_title","content":{"text":{"text":"Moving"}},)"
    R"("start":0,"duration":2}}}]})";

// One opened project per test, driven through the same handlers the elements call. With `title`
// false the recording's own pane stays the topmost thing to press, or the test adds a clip of its
// own.
struct Canvas {
  explicit Canvas(bool title = true) {
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      if (title) {
        e.apply_edit(testing::batch_of(kAddTitle), cx);
        e.start_build(cx);  // the picture with the title
      }
      // Set by hand here; in the running editor canvas_layer writes it from the laid-out stage.
      // Presses and moves are measured against it, so (580, 320) is the centre: 100 + 960 / 2 and
      // 50 + 540 / 2.
      e.canvas.stage = kStage;
    });
  }
  void press(double x, double y) {
    h.act([&](Editor& e, ui::Context<Editor>& cx) { e.canvas_press(x, y, cx); });
  }
  void move(const ui::MouseMoveEvent& event) {
    h.act([&](Editor& e, ui::Context<Editor>& cx) { e.canvas_mouse_move(event, cx); });
  }
  void release() {
    h.act([](Editor& e, ui::Context<Editor>& cx) { e.canvas_release(cx); });
  }
  std::string undo() { return opened.open().undo_name.value_or(""); }
  std::int64_t revision() { return opened.open().host->snapshot().revision; }

  // Must stay declared before `h`, which is a reference taken from it: members are initialised in
  // this order.
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
};

// Follows one drag through its three stages: the press picks and selects, the move changes the
// live override and leaves the project alone, and the release writes the new position as one
// revision with one undo name.
TEST(CanvasGesture, ADragCommitsOneChangePositionAndThePreviewWaitsForItsPicture) {
  Canvas c;
  ASSERT_TRUE(c.opened.open().player);
  c.press(580, 320);  // the middle of the picture
  // A copy, so the clip id can still be used after the release has cleared the editor's own drag.
  const auto drag = c.h.with([](Editor& e) { return e.canvas.drag; });
  ASSERT_TRUE(drag);
  EXPECT_EQ(c.opened.open().timeline.selection.count(drag->clip_id), 1u);
  c.move(move_to(676, 320, true));  // 96 px right: a tenth of the picture, snapping off
  EXPECT_EQ(c.h.with([](Editor& e) { return e.canvas.describe(); }),
            "canvas drag " + drag->clip_id + " moved to 0.6000,0.5000 guides --");
  // The override holds the same position the release will commit: 0.5 + 96 / 960 = 0.6.
  const auto live = c.opened.open().live->video(drag->clip_id);
  ASSERT_TRUE(live);
  EXPECT_DOUBLE_EQ(live->transform.position.x, 0.6);
  EXPECT_TRUE(c.opened.open().redraw_picture);

  // Read after the move, so the one step counted below belongs to the release alone.
  const std::int64_t before = c.revision();
  c.release();
  EXPECT_EQ(c.undo(), "Change Position");
  EXPECT_EQ(c.revision(), before + 1);
  EXPECT_FALSE(c.h.with([](Editor& e) { return e.canvas.drag.has_value(); }));
  const Clip* clip = c.opened.open().host->snapshot().project->clip(drag->clip_id);
  ASSERT_TRUE(clip && clip->video);
  EXPECT_DOUBLE_EQ(clip->video->transform.position.x, 0.6);
}

// The solid's track is added over the recording, so the press has two candidates at the same point
// and must take the upper one. The layout pane below would have started a `source_drag` instead.
TEST(CanvasGesture, ASolidOverTheRecordingIsPickedAndMovedAsOneStep) {
  Canvas c(false);
  c.h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.apply_edit(testing::batch_of(
                     R"({"label":"Add solid","author":"user","commands":[{"addTrack":{"kind":"video","name":"Fill",)"
                     R"("id":"trk_fill"}},{"insertClip":{"trackID":"trk_fill","clip":{"id":"clip_solid","content":)"
                     R"({"solid":{}},"start":0,"duration":2}}}]})"),
                 cx);
    e.start_build(cx);
  });
  c.press(580, 320);
  const auto drag = c.h.with([](Editor& e) { return e.canvas.drag; });
  ASSERT_TRUE(drag) << "the solid, not the camera pane under it";
  EXPECT_EQ(drag->clip_id, "clip_solid");
  // Compares the whole set, not just membership: the press leaves nothing else selected.
  EXPECT_EQ(c.opened.open().timeline.selection, std::set<std::string>{"clip_solid"});
  c.move(move_to(676, 320, true));
  c.release();
  EXPECT_EQ(c.undo(), "Change Position");
  const Clip* clip = c.opened.open().host->snapshot().project->clip("clip_solid");
  ASSERT_TRUE(clip && clip->video);
  EXPECT_DOUBLE_EQ(clip->video->transform.position.x, 0.6);
}

// Two ways to end with no change: the pointer stays too close to count as a move, or it moves and
// comes back to a position equal to the first. Neither may add a revision, an undo step or a
// notice.
TEST(CanvasGesture, ReleasesThatCommitNothing) {
  struct Case {
    const char* name;
    double dx;
    bool back;  // returns to where it started before the release
  };
  const Case cases[] = {
      {"1.9 px is still a press", 1.9, false},
      {"a drag that ends where it started", 96, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh project for each case, so the revision and the undo name aren't carried over from
    // the one before.
    Canvas c;
    const std::int64_t before = c.revision();
    c.press(580, 320);
    const auto drag = c.h.with([](Editor& e) { return e.canvas.drag; });
    ASSERT_TRUE(drag);
    // 581.9 for the first case and 676 for the second; the second then returns to 580, which makes
    // the total change zero although the drag did move.
    c.move(move_to(580 + k.dx, 320, true));
    if (k.back) c.move(move_to(580, 320, true));
    c.release();
    EXPECT_EQ(c.revision(), before);
    EXPECT_EQ(c.undo(), "Add title");  // the fixture's own step is still the last
    EXPECT_FALSE(c.opened.open().timeline.notice);
    EXPECT_FALSE(c.opened.open().live->video(drag->clip_id)) << "no preview is left behind";
  }
}

// A release can be missed altogether, so a move that reports no button held has to finish the drag
// itself. Just the undo name is checked, which leaves open whether 676 (0.6) or 700 (0.625) is the
// position committed.
TEST(CanvasGesture, AMoveWithTheButtonUpEndsTheDragAsARelease) {
  Canvas c;
  c.press(580, 320);
  c.move(move_to(676, 320, true));
  c.move(move_to(700, 320, false, false));  // let go outside every listener
  EXPECT_EQ(c.undo(), "Change Position");
}

// Separates a press that misses from one that can't be placed. The first still acts, by clearing
// the selection; the other two return without starting a drag.
TEST(CanvasGesture, PressesThatFindNothingOrCannotStart) {
  Canvas c;
  c.press(50, 20);  // outside the picture: the selection goes
  EXPECT_FALSE(c.h.with([](Editor& e) { return e.canvas.drag.has_value(); }));
  EXPECT_TRUE(c.opened.open().timeline.selection.empty());
  // No stage yet, or one of no size: ignored.
  c.h.act([](Editor& e, ui::Context<Editor>& cx) {
    // Covers both forms of an unusable stage: no rectangle at all, then one whose width is 0 while
    // its height is still 540.
    e.canvas.stage.reset();
    e.canvas_press(580, 320, cx);
    EXPECT_FALSE(e.canvas.drag);
    e.canvas.stage = Rect{100, 50, 0, 540};
    e.canvas_press(580, 320, cx);
    EXPECT_FALSE(e.canvas.drag);
  });
}

// Events can still arrive after the project they belong to is gone. The move comes with the button
// held, so it is handled as a move and not as a release, and both handlers must cope with having
// no open project.
TEST(CanvasGesture, TheProjectClosingMidDragEndsItQuietly) {
  Canvas c;
  c.press(580, 320);
  c.move(move_to(676, 320, true));
  c.h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.close_project();
    e.canvas_mouse_move(move_to(700, 320), cx);
    e.canvas_release(cx);
    EXPECT_FALSE(e.canvas.drag);
    EXPECT_EQ(e.canvas.describe(), "canvas idle");
  });
}

// The batch is authored by "agent", so it stands for an edit that arrives while the user is still
// holding the clip. The release must then drop its own change, say why, and take the preview away.
TEST(CanvasGesture, AClipDeletedMidDragIsRefusedOnRelease) {
  Canvas c;
  c.press(580, 320);
  c.move(move_to(676, 320, true));
  // Copied out while the drag is still held, since the removal below needs the id before the
  // release.
  const std::string id = c.h.with([](Editor& e) { return e.canvas.drag->clip_id; });
  const EditBatch remove = testing::batch_of(
      R"({"label":"Remove","author":"agent","commands":[{"removeClips":{"clipIDs":[")" + id + R"("]}}]})");
  c.h.act([&](Editor& e, ui::Context<Editor>& cx) { e.apply_edit(remove, cx); });
  // Taken after the removal, which is a revision of its own; the release must add none to it.
  const std::int64_t before = c.revision();
  c.release();
  EXPECT_EQ(c.revision(), before);
  EXPECT_EQ(testing::notice_of(c.opened.open()), "That clip isn't in the project any more.");
  EXPECT_FALSE(c.opened.open().live->video(id));
}

// Without an overlaying clip the press lands on the layout's camera pane and starts a
// `source_drag`, not a `drag`. The pane has no place of its own to change, so moving it yields a
// notice in place of a preview, and the release commits nothing.
TEST(CanvasGesture, TheRecordingFillingThePictureIsAPaneThatSaysWhyItCannotMove) {
  Canvas c(false);
  ASSERT_TRUE(c.opened.open().player);
  const std::int64_t before = c.revision();
  c.press(580, 320);
  const auto drag = c.h.with([](Editor& e) { return e.canvas.source_drag; });
  ASSERT_TRUE(drag);
  EXPECT_FALSE(c.h.with([](Editor& e) { return e.canvas.drag.has_value(); }));
  EXPECT_EQ(c.opened.open().timeline.selection.count(drag->clip_id), 1u);
  EXPECT_EQ(drag->source, LayoutSource::camera);
  c.move(move_to(676, 320, true));
  const std::string refusal = "The camera fills the picture, so there's nothing to move. Pick a layout to place it.";
  EXPECT_EQ(c.h.with([](Editor& e) { return e.canvas.describe(); }),
            "canvas source " + drag->clip_id + " Camera move moved to - guides -- fixed \"" + refusal + "\"");
  EXPECT_EQ(testing::notice_of(c.opened.open()), refusal);
  c.release();
  EXPECT_EQ(c.revision(), before);
  EXPECT_FALSE(c.h.with([](Editor& e) { return e.canvas.source_drag.has_value(); }));
  // Selected, the pane is found again for its box, but a fixed one gets no handles.
  const auto selected = c.h.with([](Editor& e) { return e.canvas_source_selected(); });
  ASSERT_TRUE(selected);
  // An empty `place` is what canvas_layer turns into a box without corner handles.
  EXPECT_FALSE(selected->place);
}

// Gives the camera a place of its own, a bubble centred at 0.5, 0.5 with a relative height of 0.5,
// then moves it and resizes it. The second half depends on the first: the pane must be selected
// before a press on its corner counts as a resize.
TEST(CanvasGesture, TheDefaultLayoutsCameraBubbleMovesAndResizesAsOneStepEach) {
  Canvas c(false);
  c.h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.apply_edit(testing::batch_of(
                     R"({"label":"Bubble","author":"user","commands":[{"setDefaultLayout":{"arrangement":{"overlay":)"
                     R"({"source":"camera","bubble":{"center":{"x":0.5,"y":0.5},"relativeHeight":0.5}}}}}]})"),
                 cx);
    e.start_build(cx);
  });
  const std::vector<std::string> panes = c.h.with([](Editor& e) { return e.canvas_describe(); });
  ASSERT_EQ(panes.size(), 1u);
  // Checks just the two ends of the description and leaves the part between them free.
  EXPECT_TRUE(panes[0].starts_with("Camera@") && panes[0].ends_with(":default")) << panes[0];

  c.press(580, 320);  // the middle of the bubble
  c.move(move_to(676, 320, true));
  EXPECT_EQ(testing::notice_of(c.opened.open()),
            "Moves the camera in the default layout, wherever no layout change is.");
  EXPECT_TRUE(c.opened.open().live->look_scene()) << "the picture follows the drag";
  c.release();
  EXPECT_EQ(c.undo(), "Move Camera");
  const auto moved = c.opened.open().host->snapshot().project->look;
  ASSERT_TRUE(moved && moved->defaultLayout && moved->defaultLayout->arrangement);
  // The same 96 px as for a clip, 0.5 + 0.1, but compared with a tolerance.
  EXPECT_NEAR(moved->defaultLayout->arrangement->overlay->bubble.center.x, 0.6, 1e-9);

  // The press selected the pane: its corner now resizes it.
  c.h.act([](Editor& e, ui::Context<Editor>& cx) { e.start_build(cx); });
  const auto selected = c.h.with([](Editor& e) { return e.canvas_source_selected(); });
  ASSERT_TRUE(selected && selected->place);
  // The pane's rectangle is turned into window pixels on kStage, because that is what presses are
  // given in.
  const Rect box = canvas_view::on_stage(selected->rect, kStage);
  // 3 px inside the bottom right corner, so the press lands on the pane and within reach of the
  // corner.
  c.press(box.x + box.width - 3, box.y + box.height - 3);
  const auto drag = c.h.with([](Editor& e) { return e.canvas.source_drag; });
  ASSERT_TRUE(drag && drag->corner);
  EXPECT_EQ(*drag->corner, canvas_view::Corner::bottom_right);
  // 43 px right and 3 px down from the press, away from the box, so the bubble must grow. The
  // exact size isn't pinned, only that it passes 0.5.
  c.move(move_to(box.x + box.width + 40, box.y + box.height, true));
  c.release();
  EXPECT_EQ(c.undo(), "Resize Camera");
  const auto resized = c.opened.open().host->snapshot().project->look;
  EXPECT_GT(resized->defaultLayout->arrangement->overlay->bubble.relativeHeight, 0.5);
}

}  // namespace
}  // namespace corvelin::app::editor
