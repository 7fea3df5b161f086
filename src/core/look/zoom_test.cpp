/*
 * Tests zoom regions in three tables: JSON read and written back, the first problem reported, and
 * the one-line summary. The JSON cases compare whole texts, so a change to a default, a key or an
 * error message shows up here. The other two tables build their regions with a small chaining
 * helper that starts from the defaults, so each row names just the settings that matter to it.
 */
#include "core/look/zoom.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/json/testing/json_test_support.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

constexpr double kZoomNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kZoomInf = std::numeric_limits<double>::infinity();

// A region built up from the defaults, one setting at a time.
struct Z {
  // Starts as a default region, so Z() alone is a valid region that has no level, centre or
  // rectangle.
  ZoomRegion r;
  // The comma expression does the assignment and then yields the helper itself, which is what lets
  // calls be chained.
  Z& level(double v) { return r.level = v, *this; }
  Z& center(double x, double y) { return r.center = Point{x, y}, *this; }
  Z& rect(double x, double y, double w, double h) { return r.rect = Rect{x, y, w, h}, *this; }
  Z& ramps(Time in, Time out) { return r.rampIn = in, r.rampOut = out, *this; }
  // Sets a follow with no smoothing and the pointer as its source.
  Z& follows() { return r.follow = ZoomFollow{}, *this; }
  Z& continued() { return r.continues = true, *this; }
  Z& on_camera() { return r.target = LayoutSource::camera, *this; }
  // Implicit on purpose of use: it lets a chain be written directly where a table row needs a
  // ZoomRegion.
  operator ZoomRegion() const { return r; }
};

// Each input is read and written again, so one row covers both directions; input that cannot be
// read gives an "error: " text in place of JSON.
TEST(ZoomRegion, ReadAndWrite) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The expected keys are in alphabetical order, not the order in which write() puts them. The
  // level of 9 and the centre at (2, -1) must come back unchanged, because reading does not check
  // ranges.
  const Case cases[] = {
      // Ramps and target take their defaults and are always written; continues only when true.
      {"{}", R"({"rampIn":0.6,"rampOut":0.6,"target":"screen"})"},
      {R"({"continues":false,"rampIn":null,"target":null,"level":null})",
       R"({"rampIn":0.6,"rampOut":0.6,"target":"screen"})"},
      {R"({"continues":true,"rampIn":0,"rampOut":1.25,"target":"camera","level":9,"center":{"x":2,"y":-1}})",
       R"({"center":{"x":2,"y":-1},"continues":true,"level":9,"rampIn":0,"rampOut":1.25,"target":"camera"})"},
      {R"({"rect":{"x":0.1,"y":0.2,"width":0.5,"height":0.5},"follow":{"source":"pointer","smoothing":0.3}})",
       R"({"follow":{"smoothing":0.3,"source":"pointer"},"rampIn":0.6,"rampOut":0.6,)"
       R"("rect":{"height":0.5,"width":0.5,"x":0.1,"y":0.2},"target":"screen"})"},
      {R"({"follow":{"source":"pointer","smoothing":null}})",
       R"({"follow":{"source":"pointer"},"rampIn":0.6,"rampOut":0.6,"target":"screen"})"},
      // Errors carry their key paths.
      {"[]", "error: expected an object"},
      {R"({"follow":{}})", "error: follow.source: no value for key \"source\""},
      {R"({"follow":{"source":"Pointer"}})",
       "error: follow.source: cannot initialize ZoomFollowSource from invalid String value Pointer"},
      {R"({"target":"window"})", "error: target: cannot initialize LayoutSource from invalid String value window"},
      {R"({"level":"2"})", "error: level: expected a number"},
      {R"({"continues":1})", "error: continues: expected a bool"},
      {R"({"rect":{"x":0,"y":0,"width":1}})", "error: rect.height: no value for key \"height\""},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<ZoomRegion>(c.in), c.out) << c.in;
}

// Several rows break two rules at once, such as an infinite level with a centre at (2, 2), to pin
// down which is reported first.
TEST(ZoomRegion, ProblemChecksInOrderWithTolerances) {
  // Whole numbers appear with a decimal in these messages, "4.0" and "3.0", unlike in the summary,
  // which prints 2 as "2".
  const std::string level = "level must be 1.1 to 4.0";
  const std::string center = "center must be inside the source (0 to 1)";
  const std::string placed = "rect must sit inside the source (fractions 0 to 1, width and height above 0)";
  const std::string small = "rect is under a quarter of the source both ways: more than 4.0x";
  const std::string ramp_in = "rampIn must be 0 to 3.0 s";
  const std::string ramp_out = "rampOut must be 0 to 3.0 s";
  // Ramps have no tolerance, so the rows step over this limit by a single flick.
  const Time three_s{3 * Time::per_second};
  struct Case {
    const char* what;
    ZoomRegion region;
    std::optional<std::string> problem;
  };
  // Values near a limit show its slack: level 4.0000000005 is below the accepted 4.000000001, and
  // a width of 0.2499999995 is not below 0.249999999, so it still counts as a quarter even with a
  // height of 0.1. The 0.2 by 0.3 rectangle passes because one side is large enough.
  const Case cases[] = {
      {"defaults", Z(), std::nullopt},
      {"level at both tolerances", Z().level(4.0000000005), std::nullopt},
      {"level just under 1.1", Z().level(1.099999999), std::nullopt},
      {"level 4.1", Z().level(4.1), level},
      {"level 1", Z().level(1), level},
      {"level NaN", Z().level(kZoomNaN), level},
      {"level before centre", Z().level(kZoomInf).center(2, 2), level},
      {"centre edge", Z().center(0, 1), std::nullopt},
      {"centre outside", Z().center(0.5, 1.01), center},
      {"centre NaN", Z().center(kZoomNaN, 0.5), center},
      {"rect right edge inside tolerance", Z().rect(0.5, 0, 0.50005, 1), std::nullopt},
      {"rect right edge outside", Z().rect(0.5, 0, 0.5002, 1), placed},
      {"rect just left of 0", Z().rect(-0.0000005, 0, 0.5, 0.5), std::nullopt},
      {"rect left of 0", Z().rect(-0.001, 0, 0.5, 0.5), placed},
      {"rect zero height", Z().rect(0, 0, 0.5, 0), placed},
      {"rect not finite", Z().rect(0, 0, kZoomNaN, 0.5), placed},
      {"rect small both ways", Z().rect(0, 0, 0.2, 0.2), small},
      {"rect small one way", Z().rect(0, 0, 0.2, 0.3), std::nullopt},
      {"rect a quarter within tolerance", Z().rect(0, 0, 0.2499999995, 0.1), std::nullopt},
      {"rect before ramps", Z().rect(0, 0, 0.1, 0.1).ramps(Time{-1}, Time{0}), small},
      {"ramps at their limits", Z().ramps(Time{0}, three_s), std::nullopt},
      {"ramp in negative", Z().ramps(Time{-1}, Time{0}), ramp_in},
      {"ramp in before ramp out", Z().ramps(three_s + Time{1}, Time{-1}), ramp_in},
      {"ramp out too long", Z().ramps(Time{0}, three_s + Time{1}), ramp_out},
  };
  // The name of the case is printed on failure, since the region itself would be hard to
  // recognise.
  for (const Case& c : cases) EXPECT_EQ(c.region.problem(), c.problem) << c.what;
}

// Covers the text with and without a rectangle, and the order of the two endings: "continued"
// comes before "follows the pointer".
TEST(ZoomRegion, Summary) {
  struct Case {
    ZoomRegion region;
    const char* summary;
  };
  const Time six_tenths = ZoomRegion::kDefaultRamp;
  // Numbers are rounded to at most two decimals: 2.345 reads 2.35, a third reads 0.33 and 0.126
  // reads 0.13. The row with level 3 and a rectangle must not mention the level.
  const Case cases[] = {
      {Z(), "zoom screen 1.5x at 0.5, 0.5, ramps 0.6/0.6 s"},
      {Z().level(2).center(0.3, 0.4), "zoom screen 2x at 0.3, 0.4, ramps 0.6/0.6 s"},
      {Z().level(2.345).center(1.0 / 3, 0.126).ramps(Time::from_seconds(0.25), six_tenths),
       "zoom screen 2.35x at 0.33, 0.13, ramps 0.25/0.6 s"},
      // The rectangle wins over level and centre in the text as in the picture.
      {Z().level(3)
           .rect(0.1, 0.2, 0.5, 0.5)
           .ramps(Time::from_seconds(0.25), Time{Time::per_second})
           .continued()
           .on_camera(),
       "zoom camera on 0.1, 0.2 0.5x0.5, ramps 0.25/1 s, continued"},
      {Z().follows().continued(), "zoom screen 1.5x at 0.5, 0.5, ramps 0.6/0.6 s, continued, follows the pointer"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.region.summary(), c.summary);
}

}  // namespace
}  // namespace corvelin
