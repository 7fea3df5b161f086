/*
 * Checks the requests and commands built for camera moves, slow moves, canvas positions and
 * picture fades. Projects made in memory go through the function under test, and small formatters
 * turn the results into text that is compared exactly, so member order and command order count as
 * well. Refusals appear in that text with a leading "! ". For slow moves and fades the commands
 * are also applied with `timeline::preview` and the resulting project is inspected. Fade ids come
 * from a fixed seed, which makes them predictable.
 */
#include "app/inspector/edit/movement_edits.h"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/inspector/read/video_cards.h"
#include "app/timeline/edits.h"
#include "core/json/number_text.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::edit {
namespace {

using namespace test_timeline;

// Replaces the take's picture settings with fresh ones that hold only the move, so settings made
// earlier are lost.
Clip with_move(Clip take, CameraMove move) {
  take.video = VideoProperties{};
  take.video->cameraMove = std::move(move);
  return take;
}

// Each value set here shows up in the restated requests below. The span runs from 1 to 4 s, which
// fits a 10 s take but not a 3 s one.
CameraMove push_in() {
  CameraMove move;
  move.move = CameraMoveKind::push;
  move.direction = "in";
  move.strength = 37;
  move.start = sec(1);
  move.duration = sec(3);
  move.ease = Interpolation::easeOut;
  move.speed = 1.5;
  return move;
}

// Camera takes "bare", "moving" (a push of 1 to 4 s) and "trimmed" (the same push on a take cut to 3 s), a
// screen clip "scr", and the take's sound "snd".
Project camera_takes() {
  // The sound clip "snd" uses the same camera media as the takes but lies on an audio track, so
  // the media's role alone doesn't make a clip a camera take.
  Project p = test_timeline::timeline(
      {video("v1", "Camera", RippleMode::cut,
             {media_clip("bare", 0, 10, "cam"), with_move(media_clip("moving", 10, 10, "cam"), push_in()),
              with_move(media_clip("trimmed", 20, 3, "cam"), push_in())}),
       video("v2", "Screen", RippleMode::cut, {media_clip("scr", 0, 10, "screen")}),
       audio("a1", "Mic", RippleMode::cut, {media_clip("snd", 0, 10, "cam")})});
  // Clips refer to media by id; these entries give "cam" the camera role and "screen" the screen
  // role.
  p.media.push_back(MediaItem::with_id("cam", "/m/cam.mov", MediaKind::video, MediaRole::camera));
  p.media.push_back(MediaItem::with_id("screen", "/m/screen.mov", MediaKind::video, MediaRole::screen));
  return p;
}

// The request's set members in order, "unchanged", or "! refusal".
std::string move_outcome(const Result<Change, std::string>& change) {
  // The refusal has to be handled first, because the lines below read the change itself. A change
  // of an unexpected kind makes `std::get` throw, which fails the test.
  if (!change) return "! " + change.error();
  if (std::holds_alternative<Change::Unchanged>(change->value)) return "unchanged";
  const ApplyCameraMoveRequest& r = std::get<Change::CameraMove>(change->value).request;
  std::string out = fmt::format("{} by {}", r.clip, r.author.value_or("-"));
  // `remove` is a plain flag, while the members below are optional and printed only when set. A
  // missing word in the outcome therefore means that the choice is left to the service.
  if (r.remove) out += " remove";
  if (r.move) out += " move=" + *r.move;
  if (r.strength) out += " strength=" + shortest_double_text(*r.strength);
  if (r.direction) out += " direction=" + *r.direction;
  if (r.ease) out += " ease=" + *r.ease;
  if (r.speed) out += " speed=" + shortest_double_text(*r.speed);
  if (r.start) out += " start=" + shortest_double_text(*r.start);
  if (r.duration) out += " duration=" + shortest_double_text(*r.duration);
  return out;
}

// Runs selections and values through `camera_move_change`. A fresh kind sends only the kind, while
// a new strength or direction restates the whole move.
TEST(CameraMoveChange, OneTakeKindDirectionAndStrength) {
  const Project p = camera_takes();
  struct Case {
    std::vector<std::string> clips;
    Field::Word field;
    FieldInput value;
    std::string outcome;
  };
  // The rows start with the selection rules, then cover kind, strength and direction. Kind words
  // may hold spaces and capitals, so "Dolly Zoom" is read as dollyZoom. A strength of 37.4 rounds
  // to the 37 already set and is unchanged. The last row passes a field that is no camera-move
  // field and gets Unchanged.
  const std::vector<Case> cases = {
      {{}, Field::CameraMove, FieldInput::text("push"), "! Camera moves go on a camera take: select one first."},
      {{"scr", "snd", "gone"},
       Field::CameraMove,
       FieldInput::text("push"),
       "! Camera moves go on a camera take: select one first."},
      {{"bare", "moving"},
       Field::CameraMoveStrength,
       FieldInput::number(50),
       "! Pick one camera take for a camera move."},
      {{"bare"}, Field::CameraMove, FieldInput::text("none"), "unchanged"},
      {{"scr", "moving"}, Field::CameraMove, FieldInput::text("none"), "moving by user remove"},
      // The kind is read without regard to case: a push typed as Push is the push it has.
      {{"moving"}, Field::CameraMove, FieldInput::text("Push"), "unchanged"},
      {{"moving"}, Field::CameraMove, FieldInput::text("whip pan"), "moving by user move=whip"},
      {{"bare"}, Field::CameraMove, FieldInput::text("Dolly Zoom"), "bare by user move=dollyZoom"},
      {{"bare"}, Field::CameraMove, FieldInput::text("None"), "! None isn't a camera move."},
      {{"moving"}, Field::CameraMove, FieldInput::number(1), "! That isn't text."},
      {{"moving"},
       Field::CameraMoveStrength,
       FieldInput::number(0.2),
       "moving by user move=push strength=1 direction=in ease=easeOut speed=1.5 start=1 duration=3"},
      {{"moving"},
       Field::CameraMoveStrength,
       FieldInput::text("140"),
       "moving by user move=push strength=100 direction=in ease=easeOut speed=1.5 start=1 duration=3"},
      {{"moving"}, Field::CameraMoveStrength, FieldInput::number(37.4), "unchanged"},
      {{"moving"}, Field::CameraMoveStrength, FieldInput::text("NaN"), "! That isn't a number."},
      {{"moving"}, Field::CameraMoveStrength, FieldInput::flag(true), "! That isn't a number."},
      {{"moving"}, Field::CameraMoveDirection, FieldInput::text("in"), "unchanged"},
      {{"moving"},
       Field::CameraMoveDirection,
       FieldInput::text("out"),
       "moving by user move=push strength=37 direction=out ease=easeOut speed=1.5 start=1 duration=3"},
      // Cut to 3 s, the take no longer holds the push's span: the service chooses one.
      {{"trimmed"},
       Field::CameraMoveDirection,
       FieldInput::text("out"),
       "trimmed by user move=push strength=37 direction=out ease=easeOut speed=1.5"},
      // Without a move there is nothing to point or strengthen.
      {{"bare"}, Field::CameraMoveDirection, FieldInput::text("out"), "unchanged"},
      {{"bare"}, Field::CameraMoveStrength, FieldInput::text("x"), "unchanged"},
      {{"moving"}, Field::Motion, FieldInput::text("out"), "unchanged"},
  };
  // The failure text names the last clip of the row; an empty list prints "-" instead, since
  // `back()` needs at least one element.
  for (const Case& c : cases)
    EXPECT_EQ(move_outcome(camera_move_change(p, c.clips, Field(c.field), c.value)), c.outcome)
        << (c.clips.empty() ? "-" : c.clips.back()) << " " << Field(c.field).name();
}

// Writes one command per line, so an empty list gives an empty string and the order of commands is
// part of the comparison.
std::string movement_commands(const Result<std::vector<EditCommand>, std::string>& commands) {
  if (!commands) return "! " + commands.error();
  std::string out;
  for (const EditCommand& command : *commands) out += to_compact(JsonCodec<EditCommand>::write(command)) + "\n";
  return out;
}

// Grows the picture from 1 to 1.12 over the clip's full length. It fills the same two keyframe
// lists that "none" empties.
Clip slow_zoom(Clip clip) {
  clip.keyframes["video.transform.scale"] = {{Time{0}, ParamValue::number(1), Interpolation::linear},
                                             {clip.duration, ParamValue::number(1.12), Interpolation::linear}};
  // Two equal points hold the picture in the middle, so the position list is present although
  // nothing shifts.
  clip.keyframes["video.transform.position"] = {{Time{0}, ParamValue::point({0.5, 0.5}), Interpolation::linear},
                                                {clip.duration, ParamValue::point({0.5, 0.5}), Interpolation::linear}};
  return clip;
}

// Gives the clip picture settings of its own, which take precedence over a title preset when its
// position is read.
Clip placed_at(Clip clip, Point at) {
  clip.video = VideoProperties{};
  clip.video->transform.position = at;
  return clip;
}

// Works only on text clips: `std::get` throws if the content is of another kind.
Clip in_preset(Clip clip, std::string preset) {
  std::get<TextContent>(clip.content.value).preset = std::move(preset);
  return clip;
}

// "still" and "zooming" (with a slow zoom) on the Screen track; titles "title" (of no known preset),
// "caption" (of the caption preset, low in the frame) and "placed" (with picture settings of its own).
Project moving_pictures() {
  // The three titles reach their position in three ways: an unknown preset falls back to the
  // middle, the caption preset supplies its own point, and "placed" has one stored.
  return test_timeline::timeline(
      {video("v1", "Screen", RippleMode::cut, {clip_of("still", 0, 4), slow_zoom(clip_of("zooming", 4, 4))}),
       video("v2", "Titles", RippleMode::follow,
             {in_preset(text_clip("title", 0, 2), "no-such-preset"), in_preset(text_clip("caption", 2, 2), "caption"),
              placed_at(text_clip("placed", 4, 2), {0.2, 0.7})})});
}

// Turning a move on gives one command for both clips, while turning it off gives two per moving
// clip, scale before position.
TEST(MotionChange, SlowMovesOnAndOff) {
  const Project p = moving_pictures();
  EXPECT_EQ(movement_commands(motion_change(p, {"still", "zooming"}, "panLeft")),
            R"({"addMotion":{"clipIDs":["still","zooming"],"style":"panLeft"}})"
            "\n");
  // Off: only where there is a move to take off.
  EXPECT_EQ(movement_commands(motion_change(p, {"still", "zooming", "gone"}, "none")),
            R"({"setKeyframes":{"clipID":"zooming","keyframes":[],"parameter":"video.transform.scale"}})"
            "\n"
            R"({"setKeyframes":{"clipID":"zooming","keyframes":[],"parameter":"video.transform.position"}})"
            "\n");
  // An empty list, not a refusal: the clip has no move to lose.
  EXPECT_EQ(movement_commands(motion_change(p, {"still"}, "none")), "");
  // Slow move names are matched with their case, unlike the camera move kinds.
  EXPECT_EQ(movement_commands(motion_change(p, {"still"}, "ZoomIn")), "! ZoomIn isn't a move.");
  // The keyframes taken off, the clip no longer reads as moving.
  const auto off = motion_change(p, {"zooming"}, "none");
  ASSERT_TRUE(off);
  // Applying the commands shows that empty keyframe lists really clear the move, beyond the JSON
  // looking right.
  const auto after = timeline::preview(p, *off);
  ASSERT_TRUE(after) << after.error();
  EXPECT_FALSE(read::motion_of(*after->clip("zooming")));
}

TEST(PositionChange, TheOtherAxisStaysWhereTheClipStands) {
  const Project p = moving_pictures();
  EXPECT_EQ(movement_commands(position_change(p, {"title", "caption", "placed", "gone"}, Field::PositionX, 0.25)),
            R"({"updateClip":{"clipID":"title","patch":{"video":{"transform":{"position":{"x":0.25,"y":0.5}}}}}})"
            "\n"
            R"({"updateClip":{"clipID":"caption","patch":{"video":{"transform":{"position":{"x":0.25,"y":0.88}}}}}})"
            "\n"
            R"({"updateClip":{"clipID":"placed","patch":{"video":{"transform":{"position":{"x":0.25,"y":0.7}}}}}})"
            "\n");
  // The same rule the other way round: x keeps the stored 0.2 while y changes.
  EXPECT_EQ(movement_commands(position_change(p, {"placed"}, Field::PositionY, 0.1)),
            R"({"updateClip":{"clipID":"placed","patch":{"video":{"transform":{"position":{"x":0.2,"y":0.1}}}}}})"
            "\n");
  EXPECT_EQ(movement_commands(position_change(p, {"placed"}, Field::PositionY, INFINITY)), "! That isn't a number.");
}

TEST(PictureFadeChange, AddChangeOrTakeOffTheFadeAtEachEnd) {
  Project p = moving_pictures();
  // With no clip on the from side, this is a fade in of 0.5 s at the head of "zooming". It is the
  // only fade in the project, so other clips and the tail of "zooming" start without one.
  p.videoTracks[0].transitions = {transition("tr_in", std::nullopt, "zooming", 0.5)};
  const auto fades = [&](std::vector<std::string> clips, bool fade_in, double seconds) {
    // A new source with the same seed for each call, so the first id drawn is the same every time,
    // whatever ran before.
    IdSource ids = IdSource::seeded(7);
    return movement_commands(picture_fade_change(p, clips, fade_in, seconds, ids));
  };
  // `make_using` advances the seed it is given, so two calls in a row repeat the first two ids
  // that a source seeded with 7 hands out.
  std::uint64_t seed = 7;
  const std::string first = ids::make_using("tr", seed);
  const std::string second = ids::make_using("tr", seed);
  // Zero seconds where no fade exists has nothing to remove, and the unknown clip is skipped.
  EXPECT_EQ(fades({"still", "gone"}, true, 0), "");
  EXPECT_EQ(fades({"zooming"}, true, 2), R"({"updateTransition":{"patch":{"duration":2},"transitionID":"tr_in"}})"
                                         "\n");
  // A negative length takes the fade off just as 0 does.
  EXPECT_EQ(fades({"zooming"}, true, -1), R"({"removeTransition":{"transitionID":"tr_in"}})"
                                          "\n");
  // One call can mix both outcomes: "still" has no fade and gets a new one, while "zooming" keeps
  // its transition and id and changes only in length.
  EXPECT_EQ(
      fades({"still", "zooming"}, true, 1.5),
      fmt::format(
          R"({{"addTransition":{{"trackID":"v1","transition":{{"duration":1.5,"id":"{}","toClipID":"still","type":"dissolve"}}}}}})"
          "\n"
          R"({{"updateTransition":{{"patch":{{"duration":1.5}},"transitionID":"tr_in"}}}})"
          "\n",
          first));
  // The fade at the head of "zooming" doesn't count for its tail, so both clips get a new one. Ids
  // are drawn in clip order, and each fade goes to its own clip's track, v1 and then v2.
  EXPECT_EQ(
      fades({"zooming", "title"}, false, 1.5),
      fmt::format(
          R"({{"addTransition":{{"trackID":"v1","transition":{{"duration":1.5,"fromClipID":"zooming","id":"{}","type":"dissolve"}}}}}})"
          "\n"
          R"({{"addTransition":{{"trackID":"v2","transition":{{"duration":1.5,"fromClipID":"title","id":"{}","type":"dissolve"}}}}}})"
          "\n",
          first, second));
  // NaN is refused outright; being not greater than 0, it would otherwise be taken as a request to
  // remove the fade.
  EXPECT_EQ(fades({"still"}, false, std::nan("")), "! That isn't a number.");

  IdSource ids = IdSource::seeded(7);
  const auto out = picture_fade_change(p, {"zooming"}, false, 1.5, ids);
  ASSERT_TRUE(out);
  const auto after = timeline::preview(p, *out);
  ASSERT_TRUE(after) << after.error();
  // The track already holds "tr_in", so the new fade is looked for at the end of the list.
  const Transition& added = after->videoTracks[0].transitions.back();
  EXPECT_EQ(added.id, first);
  // Time is counted in whole ticks: at 705,600,000 to the second, 1.5 s makes 1,058,400,000.
  EXPECT_EQ(added.duration, Time{1'058'400'000});
  EXPECT_EQ(added.fromClipID, "zooming");
  EXPECT_EQ(added.toClipID, std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::inspector::edit
