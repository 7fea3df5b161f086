/*
 * Checks reading, ramp fitting and sanitising of zooms. A fixed id maker stands in for the random
 * one, so whole zooms can be compared with ==. Reading is expected to clamp positions and level at
 * once but to leave ramps alone; the later tables then cover what the ramp and segment steps do
 * with such leftovers.
 */
#include "format/edit/edit_zoom.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin::format {
namespace {

constexpr double kZoomNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kZoomInf = std::numeric_limits<double>::infinity();
const Uuid kZoomFresh = *Uuid::parse("00000000-0000-4000-8000-0000000000BB");
const UuidMaker kZoomFreshId = [] { return kZoomFresh; };

// The text must be valid JSON, since the parse result is dereferenced unchecked.
Result<EditZoom, DecodeError> read_zoom(std::string_view text) {
  return EditZoom::from_json(*parse(text), kZoomFreshId);
}

// Segment index 1 differs from the default 0, so a result that lost the index would be noticed.
EditZoom zoom(double start, double end) { return EditZoom::create(1, start, end, kZoomFreshId); }

TEST(EditZoom, EmptyObjectReadsAsTheUsualZoomAndIsDroppedBySanitising) {
  const EditZoom z = read_zoom("{}").value();
  EXPECT_EQ(z, (EditZoom{.id = kZoomFresh}));
  // Start and end are both 0, so the span is shorter than the 0.3 second minimum however long the
  // segment is.
  EXPECT_EQ(z.sanitized(100), std::nullopt);
  // Null is treated as a missing key, for the id as well as for the numbers.
  EXPECT_EQ(read_zoom(R"({"id":null,"start":null,"level":null,"rampIn":null})").value(), z);

  // create and the codec draw random version-4 ids.
  const std::string a = EditZoom::create(0, 0, 1).id.text();
  const std::string b = from_json<EditZoom>(*parse("{}")).value().id.text();
  EXPECT_NE(a, b);
  // Character 14 is the first digit of the third group, after 8 digits, a hyphen, 4 digits and a
  // hyphen. That digit holds the UUID version.
  EXPECT_EQ(a[14], '4');
  EXPECT_EQ(b[14], '4');
}

// A level of 1 rises to 1.1 and one of 10 falls to 4, yet ramps of -1 and 9 come through
// unchanged.
TEST(EditZoom, ReadingClampsAtOnceAndKeepsRampsAsGiven) {
  struct Case {
    const char* json;
    double start, end, center_x, center_y, level;
    std::optional<double> ramp_in, ramp_out;
  };
  const Case cases[] = {
      {R"({"level":10})", 0, 0, 0.5, 0.5, 4, {}, {}},
      {R"({"level":1})", 0, 0, 0.5, 0.5, 1.1, {}, {}},
      {R"({"centerX":-0.2,"centerY":1.7})", 0, 0, 0, 1, 1.5, {}, {}},
      {R"({"start":-1,"end":2.5,"level":2})", 0, 2.5, 0.5, 0.5, 2, {}, {}},
      {R"({"rampIn":-1,"rampOut":9})", 0, 0, 0.5, 0.5, 1.5, -1, 9},
  };
  for (const Case& c : cases) {
    const EditZoom z = read_zoom(c.json).value();
    EXPECT_EQ(z, (EditZoom{.id = kZoomFresh,
                           .start = c.start,
                           .end = c.end,
                           .center_x = c.center_x,
                           .center_y = c.center_y,
                           .level = c.level,
                           .ramp_in = c.ramp_in,
                           .ramp_out = c.ramp_out}))
        << c.json;
  }
  // The id is given with a lower-case c and comes back in upper case, so id text needn't match the
  // document's spelling.
  EXPECT_EQ(read_zoom(R"({"segmentIndex":4,"id":"00000000-0000-4000-8000-00000000000c"})").value().id.text(),
            "00000000-0000-4000-8000-00000000000C");
}

// An error at the root has no key in front of it.
TEST(EditZoom, WrongTypesFailUnderTheirKey) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"centerX":"middle"})", "centerX: expected a number"},
      {R"({"rampOut":[]})", "rampOut: expected a number"},
      {R"({"segmentIndex":"1"})", "segmentIndex: expected an integer"},
      {R"({"id":12})", "id: expected a string"},
      {"null", "expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_zoom(c.json).error().to_string(), c.error) << c.json;
}

TEST(EditZoom, RampsFitInsideTheZoom) {
  struct Case {
    double start, end;
    std::optional<double> ramp_in, ramp_out;
    double want_in, want_out;
  };
  // In the row lasting half a second, the infinite ramp counts as 0 and the unset one as 0.6,
  // which is then scaled down to 0.5. NaN and negative ramps give 0 too, instead of the usual
  // length.
  const Case cases[] = {
      {0, 1, {}, {}, 0.5, 0.5},                         // 0.6 + 0.6 scaled down to fill one second
      {0, 2, {}, {}, 0.6, 0.6},   {0, 10, 5, 0, 3, 0},  // limited to 3; a zero ramp stays zero
      {0, 1, 3, 1, 0.75, 0.25},                         // lopsided ramps keep their proportion
      {0, 2, kZoomNaN, -1, 0, 0}, {0, 0.5, kZoomInf, {}, 0, 0.5},
      {3, 2, {}, {}, 0, 0},  // no length, no ramps
      {2, 2, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    EditZoom z = zoom(c.start, c.end);
    z.ramp_in = c.ramp_in;
    z.ramp_out = c.ramp_out;
    const auto [in, out] = z.resolved_ramps();
    EXPECT_DOUBLE_EQ(in, c.want_in) << c.start << ".." << c.end;
    EXPECT_DOUBLE_EQ(out, c.want_out) << c.start << ".." << c.end;
  }
}

// The ends are clamped first, so 8 to 3 in five seconds becomes 5 to 3 and is then swapped. An
// infinite end becomes 0, not the segment's end, which leaves no span and drops the zoom.
TEST(EditZoom, SanitisingFitsTheSegmentAndRepairsNumbers) {
  struct Case {
    double start, end, duration;
    std::optional<std::pair<double, double>> want;
  };
  const Case cases[] = {
      {8, 3, 5, std::pair{3.0, 5.0}}, {1.0, 1.2999999995, 5, std::pair{1.0, 1.2999999995}},
      {1.0, 1.29, 5, std::nullopt},   {kZoomNaN, 1, 5, std::pair{0.0, 1.0}},
      {0, kZoomInf, 5, std::nullopt},  // a non-finite end counts as 0
      {0, 1, 0, std::nullopt},        {0, 1, kZoomNaN, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto z = zoom(c.start, c.end).sanitized(c.duration);
    // Rows that expect no zoom stop here, because the checks below dereference the result.
    if (!c.want) {
      EXPECT_EQ(z, std::nullopt) << c.start << " " << c.end << " " << c.duration;
      continue;
    }
    ASSERT_TRUE(z.has_value()) << c.start << " " << c.end << " " << c.duration;
    EXPECT_EQ(std::pair(z->start, z->end), *c.want);
  }

  // Infinity makes the level fall back to 1.5, while the finite centre of 3 is only clamped to 1.
  // The unset ramp out must stay unset, but the ramp in of -1 becomes an explicit 0.
  EditZoom odd = zoom(0, 2);
  odd.center_x = kZoomNaN;
  odd.center_y = 3;
  odd.level = kZoomInf;
  odd.ramp_in = -1;
  const EditZoom s = *odd.sanitized(2);
  EXPECT_EQ(s, (EditZoom{.id = kZoomFresh,
                         .segment_index = 1,
                         .start = 0,
                         .end = 2,
                         .center_x = 0.5,
                         .center_y = 1,
                         .level = 1.5,
                         .ramp_in = 0,
                         .ramp_out = std::nullopt}));
  // Unlike infinity, a finite level that is too low goes to the bound, 1.1. The ramp of 7 is cut
  // to 3 although the zoom lasts only 2 seconds, because fitting ramps to the length is left to
  // resolved_ramps().
  odd.level = 0.5;
  odd.ramp_in = 7;
  odd.ramp_out = 0.25;
  EXPECT_EQ(odd.sanitized(2)->level, 1.1);
  EXPECT_EQ(odd.sanitized(2)->ramp_in, 3);
  EXPECT_EQ(odd.sanitized(2)->ramp_out, 0.25);
}

}  // namespace
}  // namespace corvelin::format
