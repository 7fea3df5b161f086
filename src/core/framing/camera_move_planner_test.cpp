/*
 * Pins down the numbers, refusals and edits of the camera move planner. The made tests call the
 * geometry directly on one fixture project, while the plan test goes through clip lookup and
 * applies the resulting patches to a clip, so that adding and removing a move are checked by their
 * effect. The last two tests cover the kit's pace and the window computed back from a transform.
 * Expected values are mostly worked out by hand from the formulas, so changing a constant in the
 * planner shows up here.
 */
#include "core/framing/camera_move_planner.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/json/merge_patch.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// A camera take "take" of 10 s on the Camera track, a screen clip "scr" and a still "pic" on other
// video tracks, and the take's sound "snd" on the Mic track. 30 frames a second.
Project takes(double take_length = 10) {
  // The sound clip "snd" shares the media "cam" with the take, so a refusal of it can only come
  // from its track being audio. The clip "scr" is the opposite case: a video track, but media
  // without the camera role.
  Project p = timeline({video("v1", "Camera", RippleMode::cut, {media_clip("take", 0, take_length, "cam")}),
                        video("v2", "Screen", RippleMode::cut, {media_clip("scr", 0, 10, "screen")}),
                        video("v3", "B-roll", RippleMode::follow, {media_clip("pic", 0, 10, "still")}),
                        audio("a1", "Mic", RippleMode::cut, {media_clip("snd", 0, 10, "cam")})});
  p.media.push_back(MediaItem::with_id("cam", "/m/cam.mov", MediaKind::video, MediaRole::camera));
  p.media.push_back(MediaItem::with_id("screen", "/m/screen.mov", MediaKind::video, MediaRole::screen));
  p.media.push_back(MediaItem::with_id("still", "/m/still.png", MediaKind::image, MediaRole::image));
  return p;
}

// Relies on the Camera track being first in the fixture and holding only the take.
const Clip& take_of(const Project& p) { return p.videoTracks[0].clips[0]; }

// Both helpers dereference without a check, so the keyframe must hold a value of the kind asked
// for.
double number(const Keyframe& k) { return *k.value.as_number(); }
Point point(const Keyframe& k) { return *k.value.as_point(); }

// Stands in for a kit with easeInOut and speed 1. A failure is reported but does not stop the
// test: the caller gets an empty MadeMove, whose keyframe lists must not be indexed. That is why
// the table tests assert the size first.
MadeMove make(const Project& p, CameraMoveAsk ask, std::optional<Point> anchor = {}) {
  auto m = camera_moves::made(p, take_of(p), ask, anchor, Interpolation::easeInOut, 1);
  EXPECT_TRUE(m) << (m ? "" : m.error());
  return m ? *m : MadeMove{};
}

TEST(CameraMovesMade, PushAndDollyScales) {
  struct Case {
    CameraMoveKind kind;
    double strength, speed;
    double end_scale;
    std::optional<double> person;
  };
  // End scales follow 1 + speed * strength / 50 * k, with k 0.1 for a push and 0.15 for a dolly
  // zoom. The third row lands on the 1.6 cap, and its person scale is 1.6 * 1.03 = 1.648.
  const Case cases[] = {
      {CameraMoveKind::push, 50, 1, 1.1, {}},
      {CameraMoveKind::push, 100, 2, 1.4, {}},
      {CameraMoveKind::dollyZoom, 100, 2, 1.6, 1.648},
      {CameraMoveKind::dollyZoom, 50, 1, 1.15, 1.15 * 1.03},
  };
  Project p = takes();
  p.videoTracks[0].clips[0].video = VideoProperties{};
  // An own scale other than 1 shows that keyframes multiply the clip's transform instead of
  // replacing it: a push to 1.1 ends at 2.2.
  p.videoTracks[0].clips[0].video->transform.scale = 2;
  for (const Case& c : cases) {
    const MadeMove m = make(p, {.strength = c.strength, .speed = c.speed, .move = c.kind});
    ASSERT_EQ(m.scale.size(), 2u);
    EXPECT_NEAR(number(m.scale[0]), 2, 1e-12);
    EXPECT_NEAR(number(m.scale[1]), 2 * c.end_scale, 1e-12);
    EXPECT_EQ(point(m.position[1]), (Point{0.5, 0.5})) << "a centred anchor keeps the picture centred";
    if (c.person) {
      EXPECT_NEAR(*m.move.personScale, *c.person, 1e-12);
    } else {
      EXPECT_FALSE(m.move.personScale);
    }
    EXPECT_EQ(m.move.start, sec(0));
    EXPECT_EQ(m.move.duration, sec(10));
    EXPECT_EQ(m.move.speed, c.speed) << "the asked speed is recorded";
    EXPECT_FALSE(m.move.ease) << "the kit's easing is not recorded";
    EXPECT_EQ(m.scale[1].interpolation, Interpolation::easeInOut);
  }
}

TEST(CameraMovesMade, AnchorsDirectionsAndDrift) {
  const Project p = takes();
  const MadeMove in = make(p, {.strength = 100, .move = CameraMoveKind::push}, Point{0.3, 0.5});
  EXPECT_NEAR(number(in.scale[1]), 1.2, 1e-12);
  EXPECT_NEAR(point(in.position[1]).x, 0.54, 1e-12) << "the anchor stays where it was on the canvas";
  EXPECT_NEAR(point(in.position[1]).y, 0.5, 1e-12);
  EXPECT_EQ(in.move.anchor, (Point{0.3, 0.5}));

  // The strength is left out, so the default of 50 applies and the push runs backwards from 1.1 to
  // 1.
  const MadeMove out = make(p, {.direction = "out", .move = CameraMoveKind::push});
  EXPECT_NEAR(number(out.scale[0]), 1.1, 1e-12);
  EXPECT_NEAR(number(out.scale[1]), 1, 1e-12);

  // Each coordinate is clamped by itself, -3 to 0 and 7 to 1; an anchor off the picture is not
  // refused.
  const MadeMove clamped = make(p, {.move = CameraMoveKind::push}, Point{-3, 7});
  EXPECT_EQ(clamped.move.anchor, (Point{0, 1}));

  // Drifting left moves the view centre from about 0.5095 to 0.4905, and the picture shifts the
  // opposite way, which is why the position starts below 0.5 and ends above it. The scale still
  // creeps from 1.05 to 1.06, and y stays put because the direction is horizontal.
  const MadeMove drift = make(p, {.direction = "left", .move = CameraMoveKind::drift});
  EXPECT_NEAR(number(drift.scale[0]), 1.05, 1e-12);
  EXPECT_NEAR(number(drift.scale[1]), 1.06, 1e-12);
  EXPECT_LT(point(drift.position[0]).x, 0.5) << "the view starts right of the anchor";
  EXPECT_GT(point(drift.position[1]).x, 0.5) << "and ends left of it";
  EXPECT_EQ(point(drift.position[1]).y, 0.5);
}

TEST(CameraMovesMade, WhipSpans) {
  struct Case {
    const char* name;
    double length;
    FrameRate rate;
    CameraMoveAsk ask;
    double start, duration;
  };
  // At 5 frames a second one frame lasts 0.2 s, so the floor of two frames lifts the whip from 0.3
  // to 0.4 s. At 30 it is about 0.067 s and even the fast whip of 0.15 s clears it. In the short
  // clip the whip is cut to 0.2 s, which puts its start at 0 although it goes out.
  const Case cases[] = {
      {"in", 10, {30, 1}, {.move = CameraMoveKind::whip}, 0, 0.3},
      {"out", 10, {30, 1}, {.direction = "out", .move = CameraMoveKind::whip}, 9.7, 0.3},
      {"two frames at 5 fps", 10, {5, 1}, {.move = CameraMoveKind::whip}, 0, 0.4},
      {"no frames to count", 10, {0, 1}, {.move = CameraMoveKind::whip}, 0, 0.3},
      {"a negative rate", 10, {-5, 1}, {.move = CameraMoveKind::whip}, 0, 0.3},
      {"fast", 10, {30, 1}, {.speed = 2, .move = CameraMoveKind::whip}, 0, 0.15},
      {"a short clip", 0.2, {30, 1}, {.direction = "out", .move = CameraMoveKind::whip}, 0, 0.2},
      {"start only", 10, {30, 1}, {.start = 2, .move = CameraMoveKind::whip}, 2, 0.3},
      {"length only, out", 10, {30, 1}, {.duration = 1, .direction = "out", .move = CameraMoveKind::whip}, 9, 1},
      {"push from a start", 10, {30, 1}, {.start = 4, .move = CameraMoveKind::push}, 4, 6},
  };
  for (const Case& c : cases) {
    Project p = takes(c.length);
    p.settings.frameRate = c.rate;
    const MadeMove m = make(p, c.ask);
    EXPECT_EQ(m.move.start, sec(c.start)) << c.name;
    EXPECT_EQ(m.move.duration, sec(c.duration)) << c.name;
    ASSERT_EQ(m.scale.size(), 2u);
    // The second keyframe sits at the end of the move, not at the end of the clip.
    EXPECT_EQ(m.scale[1].time, sec(c.start + c.duration)) << c.name;
  }
  const MadeMove in = make(takes(), {.move = CameraMoveKind::whip});
  EXPECT_EQ(in.scale[0].interpolation, Interpolation::easeOut) << "a whip keeps its own easing";
  EXPECT_NEAR(number(in.scale[0]), 1.5, 1e-12);
  // The inward whip begins against the right edge, with a view centre of 0.667. The picture is
  // therefore shifted left, to 0.5 - 0.167 * 1.5 = 0.25.
  EXPECT_NEAR(point(in.position[0]).x, 0.5 + (0.5 - (1 - 0.5 / 1.5)) * 1.5, 1e-12);
}

TEST(CameraMovesMade, Refusals) {
  struct Case {
    CameraMoveAsk ask;
    const char* message;
  };
  // The first three rows fail the span check and the others the record's own check. A start of -1
  // without a length gives 11 s, because a push runs from its start to the clip's end. A length of
  // 0 is below the shortest span of one flick.
  const Case cases[] = {
      {{.start = 9, .duration = 2}, "The move's span (9.00 s for 2.00 s) has to sit inside the clip (0 to 10.00 s)."},
      {{.start = -1}, "The move's span (-1.00 s for 11.00 s) has to sit inside the clip (0 to 10.00 s)."},
      {{.duration = 0}, "The move's span (0.00 s for 0.00 s) has to sit inside the clip (0 to 10.00 s)."},
      {{.strength = 150}, "A camera move's strength takes 1 to 100, not 150."},
      {{.direction = "left"}, "A push goes in, out, not \"left\"."},
      {{.speed = 0.25}, "A camera move's speed takes 0.5 to 2, not 0.25."},
  };
  const Project p = takes();
  for (const Case& c : cases) {
    const auto m = camera_moves::made(p, take_of(p), c.ask, std::nullopt, Interpolation::easeInOut, 1);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error(), c.message);
  }
}

TEST(CameraMovesPlan, FindsTheClipAndMakesOneUpdate) {
  const Project p = takes();
  const CameraMoveAsk push{.move = CameraMoveKind::push};
  // Folds a result into one string, so that success and each refusal can be compared in the same
  // way.
  const auto error = [](const Result<PlannedEdit, std::string>& r) { return r ? std::string("ok") : r.error(); };

  EXPECT_EQ(error(camera_moves::plan(p, "nope", push, {}, false, Interpolation::easeInOut, 1)), "No clip nope.");
  EXPECT_EQ(error(camera_moves::plan(p, "scr", push, {}, false, Interpolation::easeInOut, 1)),
            "Camera moves go on a camera take: select one first.");
  EXPECT_EQ(error(camera_moves::plan(p, "snd", push, {}, false, Interpolation::easeInOut, 1)),
            "Camera moves go on a camera take: select one first.");
  EXPECT_EQ(error(camera_moves::plan_on_picture(p, "pic", push, {}, Interpolation::easeInOut, 1)), "ok");
  EXPECT_EQ(error(camera_moves::plan_on_picture(p, "snd", push, {}, Interpolation::easeInOut, 1)),
            "Camera moves go on a picture: a take, a still or a B-roll clip.");
  const char* matte =
      "A dolly zoom splits you from the room through the take's matte, and this take hasn't got one yet. Make the "
      "matte (the inspector's Matte card), then add it again, or use Push.";
  const CameraMoveAsk dolly{.move = CameraMoveKind::dollyZoom};
  EXPECT_EQ(error(camera_moves::plan(p, "take", dolly, {}, false, Interpolation::easeInOut, 1)), matte);
  // The same take and the same ask are refused here whatever matte the take has, since
  // plan_on_picture has no parameter for one.
  EXPECT_EQ(error(camera_moves::plan_on_picture(p, "take", dolly, {}, Interpolation::easeInOut, 1)), matte);
  EXPECT_EQ(error(camera_moves::plan(p, "take", dolly, {}, true, Interpolation::easeInOut, 1)), "ok");

  // Linear is handed in as the kit's easing and not asked for, so it should turn up in the
  // keyframes.
  const auto planned = camera_moves::plan(p, "take", push, {}, false, Interpolation::linear, 1);
  ASSERT_TRUE(planned);
  EXPECT_EQ(planned->label, "Add Push");
  ASSERT_EQ(planned->commands.size(), 1u);
  const auto* update = std::get_if<UpdateClipArgs>(&planned->commands[0].value);
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->clipID, "take");

  // The patch puts the move and its keyframes on the clip; removing takes them off, hand-set
  // keyframes of the same parameters included, and leaves the others.
  Clip clip = take_of(p);
  // The hand-set scale keyframe at 5 s must vanish when the move is added, and the opacity one
  // must survive both edits.
  clip.keyframes["video.transform.scale"] = {Keyframe{sec(5), ParamValue::number(3)}};
  clip.keyframes["video.opacity"] = {Keyframe{sec(1), ParamValue::number(0.5)}};
  Clip moved = apply_merge_patch(update->patch, clip).value();
  // Made again with the same inputs as the plan, so the patched clip can be compared with it
  // exactly.
  const MadeMove m = camera_moves::made(p, take_of(p), push, {}, Interpolation::linear, 1).value();
  EXPECT_EQ(moved.video->cameraMove, m.move);
  EXPECT_EQ(moved.keyframes.at("video.transform.scale"), m.scale);
  EXPECT_EQ(moved.keyframes.at("video.transform.position"), m.position);
  EXPECT_EQ(m.scale[0].interpolation, Interpolation::linear);

  Project with_move = p;
  with_move.videoTracks[0].clips[0] = moved;
  EXPECT_EQ(error(camera_moves::remove(p, "take")), "This take has no camera move to remove.");
  EXPECT_EQ(error(camera_moves::remove(p, "nope")), "No clip nope.");
  const auto removal = camera_moves::remove(with_move, "take");
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->label, "Remove Push");
  const Clip back = apply_merge_patch(std::get<UpdateClipArgs>(removal->commands[0].value).patch, moved).value();
  EXPECT_FALSE(back.video->cameraMove);
  // What remains is the opacity entry alone. The scale and position entries are gone altogether,
  // and the earlier hand-set scale keyframe does not come back.
  EXPECT_EQ(back.keyframes.size(), 1u);
  EXPECT_TRUE(back.keyframes.contains("video.opacity"));
}

TEST(KitPace, EaseAndSpeedFromTheTokens) {
  struct Case {
    std::optional<ParamValue> ease, speed;
    KitPace pace;
  };
  // Speeds outside 0.5 to 2 are clamped, but one that is infinite or stored as text gives 1, not
  // the nearest limit. An ease that is a number, or a word such as "hold", falls back to
  // easeInOut.
  const Case cases[] = {
      {{}, {}, {Interpolation::easeInOut, 1}},
      {ParamValue::string("easeIn"), ParamValue::number(3), {Interpolation::easeIn, 2}},
      {ParamValue::string("linear"), ParamValue::number(0.1), {Interpolation::linear, 0.5}},
      {ParamValue::string("easeOut"), ParamValue::number(1.25), {Interpolation::easeOut, 1.25}},
      {ParamValue::string("hold"), ParamValue::string("2"), {Interpolation::easeInOut, 1}},
      {ParamValue::number(1),
       ParamValue::number(std::numeric_limits<double>::infinity()),
       {Interpolation::easeInOut, 1}},
  };
  for (const Case& c : cases) {
    Tokens tokens;
    if (c.ease) tokens.values["motion.ease"] = *c.ease;
    // A token left out of a row is never inserted, so the first row tests missing tokens, not
    // empty ones.
    if (c.speed) tokens.values["motion.speed"] = *c.speed;
    EXPECT_EQ(kit_pace(tokens), c.pace);
  }
}

TEST(CameraWindow, FollowsTheTransformAgainstTheClipsOwn) {
  Clip clip = media_clip("take", 0, 10);
  EXPECT_FALSE(camera_window(clip, 2, 0.5, 0.5)) << "no move, no window";
  clip.video = VideoProperties{};
  clip.video->cameraMove = CameraMove{};
  clip.video->cameraMove->duration = sec(1);
  // At twice the clip's own scale half the picture shows in each direction, centred, so the window
  // begins at 0.25.
  EXPECT_EQ(camera_window(clip, 2, 0.5, 0.5), (Rect{0.25, 0.25, 0.5, 0.5}));
  // The position lies 0.25 to the right, so the view centre is 0.375 and the window's left edge
  // 0.375 - 0.25 = 0.125.
  EXPECT_EQ(camera_window(clip, 2, 0.75, 0.5), (Rect{0.125, 0.25, 0.5, 0.5}));
  // The ratio 0.5 is raised to 1. The whole picture then shows, and the shifted position cannot
  // push the window outside it.
  EXPECT_EQ(camera_window(clip, 0.5, 0.9, 0.1), (Rect{0, 0, 1, 1})) << "never below the clip's own scale";
  // With an own scale of 0 there is no ratio to form, so the asked scale of 3 has no effect.
  clip.video->transform.scale = 0;
  EXPECT_EQ(camera_window(clip, 3, 0.5, 0.5), (Rect{0, 0, 1, 1}));
}

}  // namespace
}  // namespace corvelin
