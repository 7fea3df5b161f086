/*
 * Checks the zoom, camera move and matte cards on small projects built in memory. Each project is
 * gathered the way a selection would be, the cards are built from it, and their rows are compared
 * as text. The text does not carry everything, so fields, choice labels and the switched-off flag
 * are checked separately. Mattes are handed in as a map from media id to state, which lets the
 * tests set a missing map, a missing entry and the different states apart.
 */
#include "app/inspector/read/zoom_cards.h"

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/read/testing/card_lines.h"
#include "app/inspector/read/testing/gather_all.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::read {
namespace {

using namespace test_timeline;
using testing::lines;
using Lines = std::vector<std::string>;
using M = background::MatteState;

// Takes the region by value, so the caller's own stays fixed and can be used in other cases. A
// default ZoomFollow is enough, since only its presence counts.
ZoomRegion followed(ZoomRegion r) {
  r.follow = ZoomFollow{};
  return r;
}

// The first part goes through the Zoom card for different selections, the second through the Ease,
// Pane and Remove cards and the fields.
TEST(ZoomCards, LevelFollowingFocusRampsAndPane) {
  ZoomRegion at_point;
  at_point.level = 2;
  at_point.center = Point{0.3, 0.6};
  ZoomRegion on_rect;
  // Differs from the 2 of `at_point` by far less than the slider can show. Selected together they
  // must read 2.00× and not "mixed".
  on_rect.level = 2.0000000001;
  // The middle lies at 0.2 + 0.4 / 2 = 0.4 and 0.5 + 0.2 / 2 = 0.6. Beside `at_point` the X values
  // 0.3 and 0.4 differ, while Y is 60 % for both.
  on_rect.rect = Rect{0.2, 0.5, 0.4, 0.2};
  ZoomRegion thin;
  // Without width or height the middle falls on the corner itself, 0.3 and 0.6.
  thin.rect = Rect{0.3, 0.6, 0, 0};
  ZoomRegion nan_point;
  // A focus that is not a number must not reach the slider: X shows "mixed" even though a single
  // clip is selected, and Y keeps its 50 %.
  nan_point.center = Point{std::numeric_limits<double>::quiet_NaN(), 0.5};
  // Sets only the target and the ramp in, so next to a default region the ramp out still agrees.
  ZoomRegion camera;
  camera.target = LayoutSource::camera;
  camera.rampIn = Time::from_seconds(1.25);

  struct Case {
    std::string name;
    std::vector<ZoomRegion> regions;
    Lines zoom;
  };
  // With one of two following, the choice is mixed and the focus rows remain; with both following
  // they disappear. In that last case the level is mixed too, the default 1.5 against 2.
  const std::vector<Case> cases = {
      {"no scale, no focus",
       {ZoomRegion{}},
       {"Zoom level: 1.50× (1.1 to 4 by 0.05)", ": fixed|follow fixed", "Focus X: 50 % (0 to 1 by 0.01)",
        "Focus Y: 50 % (0 to 1 by 0.01)"}},
      {"a point and a rectangle's middle",
       {at_point, on_rect},
       {"Zoom level: 2.00× (1.1 to 4 by 0.05)", ": fixed|follow fixed", "Focus X: mixed (0 to 1 by 0.01)",
        "Focus Y: 60 % (0 to 1 by 0.01)"}},
      {"a rectangle at 0.2 and 0.4 wide",
       {on_rect},
       {"Zoom level: 2.00× (1.1 to 4 by 0.05)", ": fixed|follow fixed", "Focus X: 40 % (0 to 1 by 0.01)",
        "Focus Y: 60 % (0 to 1 by 0.01)"}},
      {"a rectangle of no width",
       {thin},
       {"Zoom level: 1.50× (1.1 to 4 by 0.05)", ": fixed|follow fixed", "Focus X: 30 % (0 to 1 by 0.01)",
        "Focus Y: 60 % (0 to 1 by 0.01)"}},
      {"a point that is not a number",
       {nan_point},
       {"Zoom level: 1.50× (1.1 to 4 by 0.05)", ": fixed|follow fixed", "Focus X: mixed (0 to 1 by 0.01)",
        "Focus Y: 50 % (0 to 1 by 0.01)"}},
      {"one of two following",
       {ZoomRegion{}, followed(ZoomRegion{})},
       {"Zoom level: 1.50× (1.1 to 4 by 0.05)", ": fixed|follow mixed", "Focus X: 50 % (0 to 1 by 0.01)",
        "Focus Y: 50 % (0 to 1 by 0.01)"}},
      {"every one following",
       {followed(ZoomRegion{}), followed(at_point)},
       {"Zoom level: mixed (1.1 to 4 by 0.05)", ": fixed|follow follow"}},
  };
  for (const Case& c : cases) {
    std::vector<Clip> clips;
    // The ids z0, z1 and so on come from the size before the push. The clips all start at 0, which
    // does no harm because the cards do not read positions.
    for (const ZoomRegion& r : c.regions) clips.push_back(zoom_clip("z" + std::to_string(clips.size()), 0, 2, r));
    const Project p = test_timeline::timeline({zoom_track("zt", RippleMode::cut, clips)});
    const std::vector<Card> cards = zoom_cards(testing::gather_all(p));
    // An ASSERT, because the next line indexes into the cards.
    ASSERT_EQ(testing::titles(cards), (Lines{"Zoom", "Ease", "Pane", ""})) << c.name;
    EXPECT_EQ(lines(cards[0]), c.zoom) << c.name;
  }

  // A default region beside one on the camera pane: the ramp in and the pane differ, the ramp out
  // is 0.60 s for both.
  const Project p = test_timeline::timeline(
      {zoom_track("zt", RippleMode::cut, {zoom_clip("a", 0, 2), zoom_clip("b", 3, 2, camera)})});
  const std::vector<Card> cards = zoom_cards(testing::gather_all(p));
  EXPECT_EQ(testing::fields(cards[0]), (Lines{"ZoomLevel", "ZoomFollows", "ZoomX", "ZoomY"}));
  EXPECT_EQ(lines(cards[1]), (Lines{"Ramp In: mixed (0 to 3 by 0.05)", "Ramp Out: 0.60 s (0 to 3 by 0.05)"}));
  EXPECT_EQ(testing::fields(cards[1]), (Lines{"RampIn", "RampOut"}));
  EXPECT_EQ(lines(cards[2]), (Lines{": screen|camera mixed"}));
  EXPECT_EQ(testing::fields(cards[2]), (Lines{"ZoomPane"}));
  EXPECT_EQ(lines(cards[3]), (Lines{"[Remove]"}));
  EXPECT_EQ(testing::fields(cards[3]), (Lines{"RemoveZoom"}));
  // With the camera region alone the clips agree again, so the pane shows a value.
  const Project one = test_timeline::timeline({zoom_track("zt", RippleMode::cut, {zoom_clip("b", 3, 2, camera)})});
  EXPECT_EQ(lines(zoom_cards(testing::gather_all(one))[2]), (Lines{": screen|camera camera"}));
}

// Without a move the clip is left as the helper made it, which covers the path where the card
// finds no move to read.
Clip take(std::optional<CameraMove> move) {
  Clip c = media_clip("cam", 0, 4);
  if (move) {
    // The properties must exist before the next line writes through the optional.
    c.video = VideoProperties{};
    c.video->cameraMove = move;
  }
  return c;
}

CameraMove move_of(CameraMoveKind kind, std::string direction) {
  CameraMove m;
  m.move = kind;
  m.direction = std::move(direction);
  m.strength = 70;
  return m;
}

// Two things vary: the move on the clip and what is known about its matte. Together they decide
// the extra rows, the note and whether Dolly can be chosen.
TEST(CameraMoveCard, DirectionsAndWhatADollyZoomNeeds) {
  const std::string choices = "Move: none|push|drift|whip|dollyZoom";
  const std::string needs = "note: Dolly Zoom needs the take's matte: make it in the Matte card first.";
  const std::string as_push = "note: No matte on this take: the dolly zoom draws as a push until it's made.";
  const std::string strength = "Strength: 70 (1 to 100 by 1)";
  // Only a finished matte counts. The one still being made, below, leaves the dolly zoom switched
  // off just as a missing entry does.
  const Mattes made{{"med_a", M{M::Made{}}}};
  const Mattes making{{"med_a", M{M::Making{20, false}}}};
  struct Case {
    std::string name;
    std::optional<CameraMove> move;
    std::optional<Mattes> mattes;
    Lines lines;
    bool dolly_off;
  };
  // An empty map means the take has no matte, while no map at all counts as matted, so these two
  // cases expect opposite values of `dolly_off`. A push without a matte gets no note, because the
  // notes are for a clip without a move or with a dolly zoom.
  const std::vector<Case> cases = {
      {"no matte, no move", std::nullopt, making, {choices + " none", needs}, true},
      {"no entry at all", std::nullopt, Mattes{}, {choices + " none", needs}, true},
      {"a made matte", std::nullopt, made, {choices + " none"}, false},
      {"the sound panel's read", std::nullopt, std::nullopt, {choices + " none"}, false},
      {"a drift",
       move_of(CameraMoveKind::drift, "left"),
       made,
       {choices + " drift", "Direction: right|left|up|down left", strength},
       false},
      {"a push",
       move_of(CameraMoveKind::push, "out"),
       making,
       {choices + " push", "Direction: in|out out", strength},
       true},
      {"a dolly zoom without its matte keeps its choice",
       move_of(CameraMoveKind::dollyZoom, "in"),
       making,
       {choices + " dollyZoom", "Direction: in|out in", strength, as_push},
       false},
      {"a dolly zoom with its matte",
       move_of(CameraMoveKind::dollyZoom, "in"),
       made,
       {choices + " dollyZoom", "Direction: in|out in", strength},
       false},
  };
  for (const Case& c : cases) {
    const Project p = test_timeline::timeline({video("v", "Camera", RippleMode::cut, {take(c.move)})});
    const std::optional<Card> card = camera_move_card(testing::gather_all(p), c.mattes);
    ASSERT_TRUE(card) << c.name;
    EXPECT_EQ(card->title, "Camera move");
    EXPECT_EQ(lines(*card), c.lines) << c.name;
    // The text lines are the same whether Dolly is switched off or not, so the flag is read from
    // the row itself. It is the last choice of the first row.
    const auto& kinds = std::get<Row::Segmented>(card->rows[0].value);
    EXPECT_EQ(kinds.choices.back().off, c.dolly_off) << c.name;
    EXPECT_EQ(kinds.choices.back().label, "Dolly");
  }

  // The lines print the keys of the choices, so the capitalised labels are looked at here: "right"
  // comes first and "down" fourth.
  const Project drift =
      test_timeline::timeline({video("v", "Camera", RippleMode::cut, {take(move_of(CameraMoveKind::drift, "up"))})});
  const Card card = *camera_move_card(testing::gather_all(drift), std::nullopt);
  EXPECT_EQ(testing::fields(card), (Lines{"CameraMove", "CameraMoveDirection", "CameraMoveStrength"}));
  const auto& ways = std::get<Row::Segmented>(card.rows[1].value).choices;
  EXPECT_EQ(ways[0].label, "Right");
  EXPECT_EQ(ways[3].label, "Down");

  // Both clips play media and would qualify one by one; it is their number that rules out the
  // card.
  const Project two =
      test_timeline::timeline({video("v", "Camera", RippleMode::cut, {media_clip("a", 0, 2), media_clip("b", 2, 2)})});
  EXPECT_FALSE(camera_move_card(testing::gather_all(two), made)) << "only one clip gets a camera move";
  const Project text = test_timeline::timeline({video("v", "Camera", RippleMode::cut, {text_clip("t", 0, 2)})});
  EXPECT_FALSE(camera_move_card(testing::gather_all(text), made)) << "only a clip that plays media";
}

TEST(MatteCard, TheFirstTakesState) {
  const std::string download = "[Download the matte model\u2026]";
  struct Case {
    std::optional<M> state;
    Lines lines;
  };
  // Expected sentences are taken from the state itself, so the test is not tied to their wording.
  // What it fixes is which states add the download row: BuiltIn and NeedsModel do, the other
  // states do not.
  const std::vector<Case> cases = {
      {std::nullopt, {"note: No matte yet. It's made in the background when something is set behind you."}},
      {M{M::Waiting{}}, {"note: " + M{M::Waiting{}}.sentence()}},
      {M{M::Making{30, true}}, {"note: " + M{M::Making{30, true}}.sentence()}},
      {M{M::Made{}}, {"note: " + M{M::Made{}}.sentence()}},
      {M{M::BuiltIn{}}, {"note: " + M{M::BuiltIn{}}.sentence(), download}},
      {M{M::NeedsModel{}}, {"note: " + M{M::NeedsModel{}}.sentence(), download}},
      {M{M::Failed{"the disk is full."}}, {"note: " + M{M::Failed{"the disk is full."}}.sentence()}},
  };
  // The take's media first, then another camera recording whose state must not be read.
  Project p = test_timeline::timeline(
      {video("v", "Camera", RippleMode::cut, {media_clip("a", 0, 2), media_clip("b", 2, 2, "med_b")})});
  // The second take is a proper camera recording too, so reading it by mistake would give a
  // believable card and not an empty one.
  p.media.push_back(MediaItem::with_id("med_b", "/media/b.mov", MediaKind::video, MediaRole::camera));
  for (const Case& c : cases) {
    // The second take's matte is always finished. In the case without a state for the first take,
    // the "No matte yet" line therefore proves that the second was not read.
    Mattes mattes{{"med_b", M{M::Made{}}}};
    if (c.state) mattes.emplace("med_a", *c.state);
    const std::optional<Card> card = matte_card(p, testing::gather_all(p), mattes);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, "Matte");
    EXPECT_EQ(lines(*card), c.lines);
  }
  // The note row has no field and prints as "-"; only the download row can be acted on.
  EXPECT_EQ(testing::fields(*matte_card(p, testing::gather_all(p), Mattes{{"med_a", M{M::NeedsModel{}}}})),
            (Lines{"-", "MatteModel"}));

  EXPECT_FALSE(matte_card(p, testing::gather_all(p), std::nullopt)) << "no mattes, no card";
  // In this project and the next the second take is still a camera recording, so a missing card
  // also shows that the search does not move on to it.
  Project screen = p;
  screen.media[0].role = MediaRole::screen;
  EXPECT_FALSE(matte_card(screen, testing::gather_all(screen), Mattes{})) << "not a camera recording";
  Project removed = p;
  // The clip still names the erased media, so looking it up in the project finds nothing.
  removed.media.erase(removed.media.begin());
  EXPECT_FALSE(matte_card(removed, testing::gather_all(removed), Mattes{})) << "media the project lacks";
  // An empty map is given, so the missing card is due to the clip and not to missing mattes.
  const Project text = test_timeline::timeline({video("v", "Camera", RippleMode::cut, {text_clip("t", 0, 2)})});
  EXPECT_FALSE(matte_card(text, testing::gather_all(text), Mattes{})) << "no media clip";
}

}  // namespace
}  // namespace corvelin::app::inspector::read
