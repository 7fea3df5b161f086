/*
 * Tests the pointer settings: JSON in and out, the problem messages, a clip's style over a
 * project's, the filled-in defaults, and hiding by time. Most tests are tables of cases run by one
 * loop, which prints the row's JSON, index or time when an expectation fails. The layering test
 * reuses and changes its project and clip styles as it goes, so the order of its blocks matters.
 */
#include "core/look/pointer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// Fails every ordered comparison, so a limit written as "below the minimum or above the maximum"
// would let it through.
constexpr double kPointerNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPointerInf = std::numeric_limits<double>::infinity();
// One second in Time's integer unit, so that the tests can step a single unit to either side of a
// boundary.
constexpr std::int64_t kSecond = Time::per_second;

// Turns a decoding error into text, so that good and bad input can share one table. The JSON
// itself must parse, because the parse result is unwrapped without a check.
template <class T>
std::string pointer_read_then_write(const char* json) {
  auto r = from_json<T>(parse(json).value());
  if (!r) return "error: " + r.error().to_string();
  return to_compact(to_json(*r));
}

// The second argument is a length, not an end: seconds(5, 0.5) covers 5 s to 5.5 s.
TimeRange seconds(double start, double duration) {
  return TimeRange{Time::from_seconds(start), Time::from_seconds(duration)};
}

TEST(Pointer, ReadAndWrite) {
  // The expected text is compact with sorted keys, so it differs in order from the input. The rows
  // also show that null acts like a missing key: the defaulted keys come back as 0 and false,
  // while a required cursor is an error.
  const std::pair<const char*, const char*> sources[] = {
      {R"({"cursor":"cursor.jsonl"})", R"({"baked":false,"cursor":"cursor.jsonl","offset":0})"},
      {R"({"cursor":"c","artwork":"a","segment":3,"offset":1.5,"baked":true})",
       R"({"artwork":"a","baked":true,"cursor":"c","offset":1.5,"segment":3})"},
      {R"({"cursor":"c","artwork":null,"segment":null,"offset":null,"baked":null})",
       R"({"baked":false,"cursor":"c","offset":0})"},
      {"{}", R"(error: cursor: no value for key "cursor")"},
      {R"({"cursor":null})", R"(error: cursor: null for key "cursor")"},
      {R"({"cursor":"c","segment":1.5})", "error: segment: number does not fit in an integer"},
      {R"({"cursor":"c","baked":"no"})", "error: baked: expected a bool"},
      {"[]", "error: expected an object"},
  };
  for (const auto& [json, expected] : sources)
    EXPECT_EQ(pointer_read_then_write<PointerSource>(json), expected) << json;

  // Empty ripples and an empty range list must survive the round trip, while null ones vanish. A
  // colour without "a" comes back with 1, the words for a ripple style are case-sensitive, and an
  // error inside a list names the element, as in hiddenRanges.[0].duration.
  const std::pair<const char*, const char*> styles[] = {
      {"{}", "{}"},
      {R"({"scale":2,"smoothing":false,"hidesWhenIdle":true,"hidden":false,)"
       R"("ripples":{"enabled":true,"style":"ring","color":{"r":0,"g":0,"b":1}},)"
       R"("hiddenRanges":[{"start":1,"duration":0.5}]})",
       R"({"hidden":false,"hiddenRanges":[{"duration":0.5,"start":1}],"hidesWhenIdle":true,)"
       R"("ripples":{"color":{"a":1,"b":1,"g":0,"r":0},"enabled":true,"style":"ring"},"scale":2,"smoothing":false})"},
      {R"({"ripples":{},"hiddenRanges":[]})", R"({"hiddenRanges":[],"ripples":{}})"},
      {R"({"scale":null,"ripples":null})", "{}"},
      {R"({"ripples":{"style":"Ring"}})",
       "error: ripples.style: cannot initialize RippleStyle from invalid String value Ring"},
      {R"({"ripples":{"style":3}})", "error: ripples.style: expected a string"},
      {R"({"hiddenRanges":[{"start":1}]})", R"(error: hiddenRanges.[0].duration: no value for key "duration")"},
      {R"({"scale":"big"})", "error: scale: expected a number"},
      {"7", "error: expected an object"},
  };
  for (const auto& [json, expected] : styles) EXPECT_EQ(pointer_read_then_write<PointerStyle>(json), expected) << json;

  EXPECT_TRUE(from_json<PointerStyle>(parse("{}").value()).value().is_empty());
  // An empty list is a setting in its own right, so a style holding one is not empty.
  EXPECT_FALSE(from_json<PointerStyle>(parse(R"({"hiddenRanges":[]})").value()).value().is_empty());
}

TEST(Pointer, Problems) {
  EXPECT_EQ((PointerSource{"c", std::nullopt, std::nullopt, Time{}, false}.problem()), std::nullopt);
  // Both paths are empty here, which pins the order: the cursor is reported first.
  EXPECT_EQ((PointerSource{"", std::string(""), std::nullopt, Time{}, false}.problem()),
            "the pointer's cursor log has no path");
  EXPECT_EQ((PointerSource{"c", std::string(""), std::nullopt, Time{}, false}.problem()),
            "the pointer's artwork log has an empty path");

  // Each of these helpers sets one thing only, so a reported problem can come from nothing else.
  auto with_scale = [](double s) {
    PointerStyle p;
    p.scale = s;
    return p;
  };
  auto with_colour = [](RGBA c) {
    PointerStyle p;
    p.ripples = ClickRipples{std::nullopt, std::nullopt, c};
    return p;
  };
  auto with_ranges = [](std::vector<TimeRange> r) {
    PointerStyle p;
    p.hiddenRanges = std::move(r);
    return p;
  };
  const std::string scale = "pointer scale must be 1 to 4";
  const std::string colour = "the ripple colour's channels must be 0 to 1";
  struct Case {
    PointerStyle style;
    std::optional<std::string> problem;
  };
  // The limits themselves pass (1 and 4 for the scale, 0 and 1 for a channel) and values just
  // outside fail. The row with a good range before an empty one shows that the check goes on past
  // the first range.
  const Case cases[] = {
      {PointerStyle{}, std::nullopt},
      {with_scale(1), std::nullopt},
      {with_scale(4), std::nullopt},
      {with_scale(0.99), scale},
      {with_scale(4.01), scale},
      {with_scale(kPointerNaN), scale},
      {with_scale(kPointerInf), scale},
      {with_colour(RGBA{0, 1, -0.0, 1}), std::nullopt},
      {with_colour(RGBA{1.0001, 0, 0, 1}), colour},
      {with_colour(RGBA{0, 0, 0, -0.1}), colour},
      {with_colour(RGBA{0, kPointerNaN, 0, 1}), colour},
      {with_ranges({seconds(0, 1), seconds(5, 0.5)}), std::nullopt},
      {with_ranges({seconds(0, 1), seconds(5, 0)}), "a hidden pointer range must have a positive length"},
      {with_ranges({seconds(0, -1)}), "a hidden pointer range must have a positive length"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].style.problem(), cases[i].problem) << i;

  // The scale is checked before the colour, the colour before the ranges.
  PointerStyle all = with_scale(9);
  // All three settings are now wrong at once, so the message shows which check comes first.
  all.ripples = ClickRipples{std::nullopt, std::nullopt, RGBA{2, 0, 0, 1}};
  all.hiddenRanges = std::vector<TimeRange>{seconds(0, 0)};
  EXPECT_EQ(all.problem(), scale);
  // With the scale gone the colour is next, still ahead of the zero-length range.
  all.scale.reset();
  EXPECT_EQ(all.problem(), colour);
}

TEST(Pointer, LayeringAndResolution) {
  const RGBA blue{0, 0, 1, 1};
  // The project sets a scale and ranges, the clip only `hidden`, so each value expected below has
  // one possible source: project, clip or default.
  PointerStyle project;
  project.scale = 2;
  project.hiddenRanges = std::vector<TimeRange>{seconds(0, 100)};
  PointerStyle clip;
  clip.hidden = true;

  const ResolvedPointer r = clip.over(project).resolved();
  EXPECT_EQ(r.scale, 2);
  EXPECT_TRUE(r.hidden);
  EXPECT_TRUE(r.smoothing);
  EXPECT_TRUE(r.hides_when_idle);
  EXPECT_TRUE(r.ripples_on);
  EXPECT_EQ(r.ripple_style, RippleStyle::ripple);
  EXPECT_EQ(r.ripple_color.hex(), "#E34611");
  EXPECT_TRUE(r.hidden_ranges.empty());  // the base's ranges never carry over

  // Ripples merge field by field.
  project.ripples = ClickRipples{false, std::nullopt, blue};
  // The two sides set different fields: off and blue come from the project, the dot from the clip.
  clip.ripples = ClickRipples{std::nullopt, RippleStyle::dot, std::nullopt};
  const ResolvedPointer merged = clip.over(project).resolved();
  EXPECT_FALSE(merged.ripples_on);
  EXPECT_EQ(merged.ripple_style, RippleStyle::dot);
  EXPECT_EQ(merged.ripple_color, blue);

  // Ripples set on one side only are taken whole.
  PointerStyle bare;
  // Here `project` still has the ripples given to it above, and `bare` has none.
  EXPECT_EQ(bare.over(project).ripples, project.ripples);
  EXPECT_EQ(clip.over(PointerStyle{}).ripples, clip.ripples);
  EXPECT_EQ(clip.over(std::nullopt), clip);

  // The clip's own values win.
  PointerStyle own;
  // The project also sets scale and ranges, so 3 must beat 2, and the range from 1 s to 2 s must
  // replace the one from 0 to 100 s.
  own.scale = 3;
  own.smoothing = false;
  own.hidesWhenIdle = false;
  own.hidden = false;
  own.hiddenRanges = std::vector<TimeRange>{seconds(1, 1)};
  // Checked before resolving, so that a lost setting shows as absent and is not covered up by a
  // default.
  const PointerStyle layered = own.over(project);
  EXPECT_EQ(layered.scale, 3);
  EXPECT_EQ(layered.smoothing, false);
  EXPECT_EQ(layered.hidesWhenIdle, false);
  EXPECT_EQ(layered.hidden, false);
  EXPECT_EQ(layered.hiddenRanges, own.hiddenRanges);

  const ResolvedPointer defaults = PointerStyle{}.resolved();
  EXPECT_EQ(defaults.scale, 1.5);
  EXPECT_FALSE(defaults.hidden);
  EXPECT_EQ(defaults.ripple_color, PointerStyle::default_ripple_color());
}

TEST(Pointer, Hides) {
  ResolvedPointer r;
  // The ranges cover 2 s to 3 s and 10 s to 11 s.
  r.hidden_ranges = {TimeRange{Time{2 * kSecond}, Time{kSecond}}, TimeRange{Time{10 * kSecond}, Time{kSecond}}};
  struct Case {
    std::int64_t at;
    bool hides;
  };
  // One unit before 2 s is visible and 2 s is hidden; one unit before 3 s is hidden and 3 s is
  // visible again.
  const Case cases[] = {
      {2 * kSecond - 1, false}, {2 * kSecond, true},  {3 * kSecond - 1, true},
      {3 * kSecond, false},     {10 * kSecond, true}, {-kSecond, false},
  };
  for (const Case& c : cases) EXPECT_EQ(r.hides(Time{c.at}), c.hides) << c.at;
  // No range reaches -1 s, so only the flag can hide the pointer there.
  r.hidden = true;
  EXPECT_TRUE(r.hides(Time{-kSecond}));
  // A range running to the end of time stays safe to test.
  ResolvedPointer open;
  // Start plus length is 1 s past the largest 64-bit value, so the expectation holds only if end()
  // does not wrap round to a negative time.
  open.hidden_ranges = {TimeRange{Time{kSecond}, Time{std::numeric_limits<std::int64_t>::max()}}};
  EXPECT_TRUE(open.hides(Time{std::numeric_limits<std::int64_t>::max() - 1}));
}

}  // namespace
}  // namespace corvelin
