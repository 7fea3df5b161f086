/*
 * Checks camera moves from typed word to framed window: the lenient parsing of kinds, their names
 * and directions, the JSON codec, the order of the checks in problem(), and the window arithmetic
 * shared by window_at() and person_window(). Most tests are tables of cases run by one loop, with
 * the input or a label printed on failure. The window tests cover camera_window.h as well, because
 * person_window() rests on it.
 */
#include "core/look/camera_move.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/json/testing/json_test_support.h"
#include "core/look/camera_window.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The text is cut down before the lookup: "dolly-zoom!" becomes "dollyzoom" and matches, while
// "push out" becomes "pushout", which no alias has. "!!!" leaves an empty key, so it ends like the
// empty text.
TEST(CameraMoveKind, ParseTakesLettersAndDigitsInAnyCase) {
  struct Case {
    const char* text;
    std::optional<CameraMoveKind> kind;
  };
  const Case cases[] = {
      {"Push In", CameraMoveKind::push},
      {"pushin", CameraMoveKind::push},
      {"PUSH-IN", CameraMoveKind::push},
      {"push", CameraMoveKind::push},
      {" drift ", CameraMoveKind::drift},
      {"Float", CameraMoveKind::drift},
      {"whip pan", CameraMoveKind::whip},
      {"Whip", CameraMoveKind::whip},
      {"Dolly Zoom", CameraMoveKind::dollyZoom},
      {"dolly-zoom!", CameraMoveKind::dollyZoom},
      {"Vertigo", CameraMoveKind::dollyZoom},
      {"DOLLY", CameraMoveKind::dollyZoom},
      {"zoom", std::nullopt},
      {"push out", std::nullopt},
      {"", std::nullopt},
      {"!!!", std::nullopt},
      // Letters of other scripts are kept, so they do not vanish into a match.
      {"push\xC3\xA9", std::nullopt},
      // Non-ASCII punctuation and spaces go like ASCII ones; a bad byte is no letter.
      {"\xE2\x80\x9Cwhip\xE2\x80\x9D\xC2\xA0pan", CameraMoveKind::whip},
      {"dri\xFF"
       "ft",
       CameraMoveKind::drift},
      // Full-width capitals lower-case to full-width letters, not to ASCII.
      {"\xEF\xBC\xB0USH", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(camera_move_kind_parse(c.text), c.kind) << c.text;
}

TEST(CameraMoveKind, NamesAndDirections) {
  EXPECT_EQ(camera_move_kind_name(CameraMoveKind::dollyZoom), "Dolly Zoom");
  EXPECT_EQ(camera_move_kind_name(CameraMoveKind::drift), "Drift");
  // The order matters as well as the words, since the first direction is the kind's default.
  const auto drift = camera_move_kind_directions(CameraMoveKind::drift);
  EXPECT_EQ(std::vector<std::string_view>(drift.begin(), drift.end()),
            (std::vector<std::string_view>{"right", "left", "up", "down"}));
  for (CameraMoveKind k : {CameraMoveKind::push, CameraMoveKind::whip, CameraMoveKind::dollyZoom}) {
    const auto ways = camera_move_kind_directions(k);
    EXPECT_EQ(std::vector<std::string_view>(ways.begin(), ways.end()), (std::vector<std::string_view>{"in", "out"}));
  }
}

// Reads a text and writes it back, so one expected string covers both halves of the codec, or the
// error with the path of the failing field. Members are expected in byte order of their names, not
// in the order in which write() puts them. The kind's stored word is exact: "Push" fails here
// although camera_move_kind_parse() takes it.
TEST(CameraMove, ReadAndWrite) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // The direction's default depends on the kind.
      {R"({"move":"push","duration":2})",
       R"({"anchor":{"x":0.5,"y":0.5},"direction":"in","duration":2,"move":"push","start":0,"strength":50})"},
      {R"({"move":"drift","duration":2,"direction":null})",
       R"({"anchor":{"x":0.5,"y":0.5},"direction":"right","duration":2,"move":"drift","start":0,"strength":50})"},
      {R"({"move":"dollyZoom","duration":1.5,"start":0.25,"strength":100,"speed":2,"personScale":1.648,)"
       R"("anchor":{"x":0.3,"y":0.4},"ease":"easeOut","direction":"out"})",
       R"({"anchor":{"x":0.3,"y":0.4},"direction":"out","duration":1.5,"ease":"easeOut","move":"dollyZoom",)"
       R"("personScale":1.648,"speed":2,"start":0.25,"strength":100})"},
      // Reading keeps what the checks would refuse.
      {R"({"move":"whip","duration":-1,"direction":"sideways","strength":500})",
       R"({"anchor":{"x":0.5,"y":0.5},"direction":"sideways","duration":-1,"move":"whip","start":0,"strength":500})"},
      {"7", "error: expected an object"},
      {R"({"move":"push"})", "error: duration: no value for key \"duration\""},
      {R"({"duration":1})", "error: move: no value for key \"move\""},
      {R"({"move":"zoom","duration":1})",
       "error: move: cannot initialize CameraMoveKind from invalid String value zoom"},
      {R"({"move":"Push","duration":1})",
       "error: move: cannot initialize CameraMoveKind from invalid String value Push"},
      {R"({"move":"push","duration":1,"direction":3})", "error: direction: expected a string"},
      {R"({"move":"push","duration":1,"anchor":{"x":1}})", "error: anchor.y: no value for key \"y\""},
      {R"({"move":"push","duration":1,"ease":"bouncy"})",
       "error: ease: cannot initialize Interpolation from invalid String value bouncy"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<CameraMove>(c.in), c.out) << c.in;
}

TEST(CameraMove, ProblemChecksInOrder) {
  // A default move has an empty direction, which problem() refuses, so the base for the cases
  // needs its direction and a positive duration set.
  CameraMove good;
  good.direction = "in";
  good.duration = Time{Time::per_second};
  struct Case {
    const char* what;
    CameraMove move;
    std::optional<std::string> problem;
  };
  // Changes a copy, so `good` stays valid and a case differs from it only in what its lambda sets.
  auto with = [&](auto change) {
    CameraMove m = good;
    change(m);
    return m;
  };
  // Cases with several wrong values pin the order of the tests: strength 150 hides a bad
  // direction, speed and duration, and a start of -1 hides a person scale of 0.5. Both ends of a
  // range are inclusive, as strength 100 and speed 0.5 show.
  const Case cases[] = {
      {"good", good, std::nullopt},
      {"strength 150 before everything", with([](CameraMove& m) {
         m.strength = 150;
         m.direction = "left";
         m.speed = 9;
         m.duration = Time{0};
       }),
       "a camera move's strength takes 1 to 100, not 150"},
      {"strength NaN", with([](CameraMove& m) { m.strength = kNaN; }),
       "a camera move's strength takes 1 to 100, not NaN"},
      {"strength 0.25", with([](CameraMove& m) { m.strength = 0.25; }),
       "a camera move's strength takes 1 to 100, not 0.25"},
      {"strength at the limits", with([](CameraMove& m) { m.strength = 100; }), std::nullopt},
      {"push going left before the speed", with([](CameraMove& m) {
         m.direction = "left";
         m.speed = 9;
       }),
       "a push goes in, out, not \"left\""},
      {"direction words are exact", with([](CameraMove& m) { m.direction = "In"; }), "a push goes in, out, not \"In\""},
      {"dolly zoom named in lower case", with([](CameraMove& m) {
         m.move = CameraMoveKind::dollyZoom;
         m.direction = "up";
       }),
       "a dolly zoom goes in, out, not \"up\""},
      {"drift directions", with([](CameraMove& m) {
         m.move = CameraMoveKind::drift;
         m.direction = "in";
       }),
       "a drift goes right, left, up, down, not \"in\""},
      {"speed 2.5 before the span", with([](CameraMove& m) {
         m.speed = 2.5;
         m.start = Time{-1};
       }),
       "a camera move's speed takes 0.5 to 2, not 2.5"},
      {"speed inf", with([](CameraMove& m) { m.speed = kInf; }), "a camera move's speed takes 0.5 to 2, not inf"},
      {"speed at the limits", with([](CameraMove& m) { m.speed = 0.5; }), std::nullopt},
      {"no duration", with([](CameraMove& m) { m.duration = Time{0}; }), "a camera move needs a span inside its clip"},
      {"start before the clip", with([](CameraMove& m) {
         m.start = Time{-1};
         m.personScale = 0.5;
       }),
       "a camera move needs a span inside its clip"},
      {"person scale below 1", with([](CameraMove& m) { m.personScale = 0.75; }),
       "a dolly zoom's person scale is 1 or more, not 0.75"},
      {"person scale inf", with([](CameraMove& m) { m.personScale = kInf; }),
       "a dolly zoom's person scale is 1 or more, not inf"},
      {"huge numbers have no exponent", with([](CameraMove& m) { m.strength = 1e20; }),
       "a camera move's strength takes 1 to 100, not 100000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.move.problem(), c.problem) << c.what;
}

// At scale 2 half a side is 0.25, so a centre may lie from 0.25 to 0.75: (0.9, 0.1) is pushed to
// (0.75, 0.25) and the window starts at (0.5, 0).
TEST(CameraWindow, WindowAt) {
  struct Case {
    double scale, cx, cy;
    Rect window;
  };
  // A finite centre outside the picture is pushed to the nearest fit, but an infinite one goes to
  // the middle: at scale 2, a y of 7 becomes 0.75 and the window starts at 0.5, while an x of
  // minus infinity becomes 0.5 and it starts at 0.25.
  const Case cases[] = {
      {2, 0.9, 0.1, {0.5, 0, 0.5, 0.5}},
      {2, 0.5, 0.5, {0.25, 0.25, 0.5, 0.5}},
      {4, 0.3, 0.6, {0.175, 0.475, 0.25, 0.25}},
      {1, 0.9, 0.1, {0, 0, 1, 1}},
      // Outside numbers: the scale is at least 1 and a centre that is not finite is the middle.
      {0.5, 0.2, 0.2, {0, 0, 1, 1}},
      {kNaN, 0.2, 0.2, {0, 0, 1, 1}},
      {2, kNaN, kInf, {0.25, 0.25, 0.5, 0.5}},
      {2, -kInf, 7, {0.25, 0.5, 0.5, 0.5}},
  };
  for (const Case& c : cases) {
    const Rect w = window_at(c.scale, c.cx, c.cy);
    // Compared with a tolerance of a few units in the last place, because values such as 0.3 -
    // 0.125 are rounded.
    EXPECT_DOUBLE_EQ(w.x, c.window.x) << c.scale << " " << c.cx << " " << c.cy;
    EXPECT_DOUBLE_EQ(w.y, c.window.y);
    EXPECT_DOUBLE_EQ(w.width, c.window.width);
    EXPECT_DOUBLE_EQ(w.height, c.window.height);
  }
}

TEST(CameraWindow, PersonWindowOnlyForADollyZoom) {
  CameraMove m;
  // The scale is set while the kind is still the default push, which shows that the kind alone
  // decides whether there is a window.
  m.personScale = 2;
  m.direction = "in";
  m.duration = Time{1};
  m.anchor = Point{0.3, 0.5};
  EXPECT_EQ(m.person_window(), std::nullopt);

  m.move = CameraMoveKind::dollyZoom;
  // The centre keeps the anchor in place: 0.3 + (0.5 - 0.3) / 2 = 0.4.
  const auto w = m.person_window();
  ASSERT_TRUE(w);
  // The window runs from 0.15 to 0.65, so the anchor at 0.3 lies (0.3 - 0.15) / 0.5 = 0.3 of the
  // way across, the same place as in the whole picture.
  EXPECT_DOUBLE_EQ(w->x, 0.15);
  EXPECT_DOUBLE_EQ(w->y, 0.25);
  EXPECT_DOUBLE_EQ(w->width, 0.5);

  // No scale, NaN and 0.5 count as 1; half a side is then 0.5, which leaves the centre no room but
  // the middle.
  for (std::optional<double> scale :
       {std::optional<double>(), std::optional<double>(kNaN), std::optional<double>(0.5)}) {
    m.personScale = scale;
    EXPECT_EQ(m.person_window(), (Rect{0, 0, 1, 1}));
  }
  m.personScale = 2;
  // An infinite anchor yields infinity minus infinity, which is NaN, so both coordinates fall back
  // to the middle.
  m.anchor = Point{kNaN, kInf};
  EXPECT_EQ(m.person_window(), (Rect{0.25, 0.25, 0.5, 0.5}));
}

}  // namespace
}  // namespace corvelin
