/*
 * Checks the easing curves, the evaluation of keyframe lists and the editing functions against
 * values worked out by hand. Short helpers build keyframes from seconds and read a list back as a
 * plain number, so most cases are rows of inputs and an expected result. Most evaluation tests use
 * one segment from 0 to 2 s, where time 1 is a progress of one half. The extreme rows (NaN,
 * infinity, times at the 64-bit limits) fix results that callers can see, not just the absence of
 * a crash.
 */
#include "core/params/keyframes.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

// Rounds to the nearest flick, so a decimal such as 0.1 does not end up one flick short through
// truncation.
Time secs(double s) { return Time{static_cast<std::int64_t>(std::llround(s * Time::per_second))}; }

// Defaults to linear, unlike Keyframe itself, which defaults to easeInOut; expected values can
// then be read off a straight line.
Keyframe kf(double seconds, ParamValue v, Interpolation i = Interpolation::linear) {
  return {secs(seconds), std::move(v), i};
}
Keyframe kn(double seconds, double v, Interpolation i = Interpolation::linear) {
  return kf(seconds, ParamValue::number(v), i);
}

double number_at(const std::vector<Keyframe>& list, double seconds, bool hue = false) {
  auto v = value_at(list, secs(seconds), hue);
  // NaN equals nothing, itself included, so a missing value or one of another kind fails the
  // comparison instead of dereferencing null.
  if (!v || !v->as_number()) return std::nan("");
  return *v->as_number();
}

TEST(Easing, Curves) {
  struct Case {
    Easing easing;
    double p;
    double expected;
  };
  // Progress outside 0..1 is clamped before the curve is applied, so -0.2 gives 0 and 1.3 gives 1.
  // Hold stays at 0 even for a progress of 1.
  const Case cases[] = {
      {Easing::linear, 0.25, 0.25},
      {Easing::easeIn, 0.5, 0.125},
      {Easing::easeOut, 0.5, 0.875},
      {Easing::easeInOut, 0.25, 0.0625},
      {Easing::easeInOut, 0.5, 0.5},
      {Easing::easeInOut, 0.75, 0.9375},
      {Easing::easeInOut, -0.2, 0},
      {Easing::easeInOut, 1.3, 1},
      {Easing::linear, std::nan(""), 0},
      {Easing::hold, 0.9, 0},
      {Easing::hold, 1, 0},
      {Easing::easeOut, 1.3, 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(easing_apply(c.easing, c.p), c.expected) << c.p;
}

TEST(ValueAt, EasingsHoldAndEnds) {
  struct Case {
    Interpolation interpolation;
    double at;
    double expected;
  };
  // Values run from 10 to 20 over 2 s, so at 1 s easeIn gives 10 + 10 * 0.125 = 11.25 and easeOut
  // 10 + 10 * 0.875 = 18.75. Hold keeps 10 until just before the next keyframe and jumps to 20
  // exactly on it.
  const Case cases[] = {
      {Interpolation::linear, 1, 15},     {Interpolation::linear, -1, 10},   {Interpolation::linear, 5, 20},
      {Interpolation::linear, 2, 20},     {Interpolation::linear, 0, 10},    {Interpolation::easeIn, 1, 11.25},
      {Interpolation::easeOut, 1, 18.75}, {Interpolation::easeInOut, 1, 15}, {Interpolation::hold, 1.999, 10},
      {Interpolation::hold, 2, 20},
  };
  for (const Case& c : cases) {
    // The second keyframe stays linear in every row: its own interpolation must have no effect,
    // since the keyframe that starts a segment picks the curve.
    const std::vector<Keyframe> list = {kn(0, 10, c.interpolation), kn(2, 20)};
    EXPECT_DOUBLE_EQ(number_at(list, c.at), c.expected) << static_cast<int>(c.interpolation) << " at " << c.at;
    // Stored in reverse, the list gives the same values.
    const std::vector<Keyframe> reversed = {list[1], list[0]};
    EXPECT_DOUBLE_EQ(number_at(reversed, c.at), c.expected) << "reversed, at " << c.at;
  }
}

TEST(ValueAt, EmptySingleAndEqualTimes) {
  EXPECT_FALSE(value_at({}, secs(1), false));
  const std::vector<Keyframe> one = {kn(3, 7)};
  for (double t : {-5.0, 3.0, 100.0}) EXPECT_EQ(number_at(one, t), 7);
  // Equal times keep list order: the later one of the pair holds after, the first one before.
  const std::vector<Keyframe> same = {kn(1, 1), kn(1, 2), kn(0, 0)};
  // In time order the values are 0, 1, 2 at times 0, 1, 1. At 0.5 s the segment from 0 to the
  // first of the pair gives 0.5; if the pair were swapped it would give 1.
  EXPECT_EQ(number_at(same, 5), 2);
  EXPECT_EQ(number_at(same, 0.5), 0.5);
  EXPECT_EQ(number_at(same, 1), 2);  // the segment starting at the second keyframe of time 1
}

TEST(ValueAt, HuesGoTheShortWay) {
  // Each row is start, end and the value half way. From 0 to 540 the difference reduces to 180, so
  // the middle is 90. From 720 to 30 it is -690, then -330, then 30 after a full turn is added, so
  // the middle is 735, reduced to 15.
  const std::tuple<double, double, double> cases[] = {
      {350, 10, 0}, {10, 350, 0}, {0, 180, 90}, {0, 540, 90}, {0, -180, 270}, {720, 30, 15}, {-30, 30, 0},
  };
  for (auto [a, b, mid] : cases) EXPECT_NEAR(number_at({kn(0, a), kn(2, b)}, 1, true), mid, 1e-9) << a << "->" << b;
  // Without the flag the same numbers move straight.
  EXPECT_EQ(number_at({kn(0, 350), kn(2, 10)}, 1), 180);
  const double inf = std::numeric_limits<double>::infinity();
  // An infinite or NaN angle has no meaningful arc; the result must still be a number in range,
  // and it is 0.
  EXPECT_EQ(number_at({kn(0, inf), kn(2, 10)}, 1, true), 0);
  EXPECT_EQ(number_at({kn(0, std::nan("")), kn(2, 10)}, 1, true), 0);
}

TEST(ValueAt, TextsColoursAndMixedKinds) {
  for (Interpolation i : {Interpolation::linear, Interpolation::easeIn, Interpolation::easeOut,
                          Interpolation::easeInOut, Interpolation::hold}) {
    const std::vector<Keyframe> list = {kf(0, ParamValue::string("A"), i), kf(2, ParamValue::string("B"))};
    // Every curve is still below 1 at 1.99 s, so the first text holds for all five interpolations;
    // the second appears only at its own time.
    EXPECT_EQ(value_at(list, secs(1.99), false), ParamValue::string("A"));
    EXPECT_EQ(value_at(list, secs(2), false), ParamValue::string("B"));
  }
  const std::vector<Keyframe> colours = {kf(0, ParamValue::color({0, 0, 0, 1})),
                                         kf(2, ParamValue::color({1, 1, 1, 1}))};
  EXPECT_EQ(value_at(colours, secs(1), false), ParamValue::color({0.5, 0.5, 0.5, 1}));
  const std::vector<Keyframe> points = {kf(0, ParamValue::point({0, 1})), kf(2, ParamValue::point({1, 0}))};
  EXPECT_EQ(value_at(points, secs(0.5), false), ParamValue::point({0.25, 0.75}));
  const std::vector<Keyframe> mixed = {kn(0, 1), kf(2, ParamValue::point({1, 1}))};
  // The hue flag applies only when both values are numbers. A number and a point fall back to the
  // step rule, so the number stays until the point's own time.
  EXPECT_EQ(value_at(mixed, secs(1.5), true), ParamValue::number(1));
  EXPECT_EQ(value_at(mixed, secs(2), true), ParamValue::point({1, 1}));
}

TEST(ValueAt, FarApartTimesDoNotOverflow) {
  // The times are 2^64 - 1 flicks apart, more than a signed 64-bit difference can hold. Time 0
  // lies almost exactly in the middle, hence 0.5.
  const std::vector<Keyframe> list = {{Time{INT64_MIN}, ParamValue::number(0), Interpolation::linear},
                                      {Time{INT64_MAX}, ParamValue::number(1), Interpolation::linear}};
  EXPECT_NEAR(number_at(list, 0), 0.5, 1e-9);
}

TEST(Interpolate, Kinds) {
  EXPECT_EQ(interpolate(ParamValue::number(1), ParamValue::number(3), 0.5), ParamValue::number(2));
  EXPECT_EQ(interpolate(ParamValue::boolean(false), ParamValue::boolean(true), 0.99), ParamValue::boolean(false));
  EXPECT_EQ(interpolate(ParamValue::boolean(false), ParamValue::boolean(true), 1), ParamValue::boolean(true));
  // Different kinds cannot be blended, so the first value is returned whole for an amount below 1.
  EXPECT_EQ(interpolate(ParamValue::number(1), ParamValue::string("x"), 0.5), ParamValue::number(1));
  EXPECT_EQ(interpolate(ParamValue::color({0, 0, 0, 0}), ParamValue::color({1, 0.5, 0, 1}), 0.5),
            ParamValue::color({0.5, 0.25, 0, 0.5}));
}

TEST(AnimatableParameter, KnownPaths) {
  // The near misses each differ in one detail: a trailing space, a capital letter, or the missing
  // dot after "video.effects". With the dot and nothing behind it the path is accepted, because
  // the rest is not checked.
  const std::pair<const char*, bool> cases[] = {
      {"audio.gainDB", true},
      {"video.opacity", true},
      {"video.crop.bottom", true},
      {"video.transform.position", true},
      {"video.transform.rotation", true},
      {"video.effects.", true},
      {"audio.effects.fx_1.gain", true},
      {"video.effects.fx_abc.exposure", true},
      {"video.opacity ", false},
      {"Video.opacity", false},
      {"audio.gain", false},
      {"video.transform.skew", false},
      {"video.effects", false},
      {"video.crop", false},
      {"", false},
  };
  for (auto [path, known] : cases) EXPECT_EQ(animatable_parameter::is_known(path), known) << path;
}

std::vector<double> seconds_of(const std::vector<Keyframe>& list) {
  std::vector<double> out;
  for (const Keyframe& k : list) out.push_back(k.time.seconds());
  return out;
}

TEST(KeyframeEditing, PruneKeepsOneKeyframeBeyondEachEdge) {
  const KeyframeMap map = {{"video.opacity", {kn(4, 4), kn(-2, -2), kn(3, 3), kn(0.5, 0.5), kn(-1, -1)}},
                           {"audio.gainDB", {}},
                           {"video.transform.scale", {kn(0, 1), kn(2, 2)}}};
  const KeyframeMap out = keyframe_editing::pruned(map, secs(2));
  ASSERT_EQ(out.size(), 2u);
  // In time order the input is -2, -1, 0.5, 3, 4. Of the two keyframes before 0 only the nearer
  // one stays, and likewise of the two after 2. The empty gain list disappears, and the scale
  // keyframes at exactly 0 and 2 count as inside.
  EXPECT_EQ(seconds_of(out.at("video.opacity")), (std::vector<double>{-1, 0.5, 3}));
  EXPECT_EQ(seconds_of(out.at("video.transform.scale")), (std::vector<double>{0, 2}));
  // Interpolation across the cut edges goes on as before.
  EXPECT_EQ(value_at(out.at("video.opacity"), secs(0), false), value_at(map.at("video.opacity"), secs(0), false));
  EXPECT_EQ(value_at(out.at("video.opacity"), secs(2), false), value_at(map.at("video.opacity"), secs(2), false));
}

TEST(KeyframeEditing, ScaleLandsOnTheSampleGrid) {
  const KeyframeMap map = {{"p", {{Time{1}, ParamValue::number(0), Interpolation::hold}, kn(1, 1), kn(-1, 2)}}};
  // The expected values are flicks for the three keyframes in turn. One sample is 14,700 flicks,
  // so the keyframe at a single flick rounds to 0 under ordinary factors. A NaN factor puts
  // everything at 0, and 1e300 runs into the limits, with the sign of the time deciding which one.
  const std::pair<double, std::vector<std::int64_t>> cases[] = {
      {1, {0, 705'600'000, -705'600'000}},        {0.5, {0, 352'800'000, -352'800'000}},
      {1.0 / 3, {0, 235'200'000, -235'200'000}},  {std::nan(""), {0, 0, 0}},
      {1e300, {INT64_MAX, INT64_MAX, INT64_MIN}},
  };
  for (const auto& [factor, expected] : cases) {
    const auto out = keyframe_editing::scaled(map, factor).at("p");
    ASSERT_EQ(out.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(out[i].time.flicks, expected[i]) << factor << " #" << i;
    EXPECT_EQ(out[0].interpolation, Interpolation::hold);
  }
}

TEST(KeyframeEditing, ShiftMovesExactlyAndKeepsEverything) {
  const KeyframeMap map = {{"p", {kn(0.5, 1), {Time{INT64_MAX - 1}, ParamValue::number(2), Interpolation::hold}}}};
  const auto out = keyframe_editing::shifted(map, secs(-1)).at("p");
  EXPECT_EQ(out[0].time, secs(-0.5));
  // One second past INT64_MAX - 1 does not fit, so the time stops at the maximum rather than
  // wrapping to a negative one.
  EXPECT_EQ(keyframe_editing::shifted(map, secs(1)).at("p")[1].time.flicks, INT64_MAX);
  // A head trim later by 1 s: shift then prune to the new length.
  const auto trimmed =
      keyframe_editing::pruned(keyframe_editing::shifted({{"p", {kn(0.5, 1), kn(2, 2)}}}, secs(-1)), secs(1));
  // The shift moves the keyframes to -0.5 and 1. The first stays as the last one before the new
  // start, so the ramp into the clip is unchanged, and the second lies exactly on the inclusive
  // end.
  EXPECT_EQ(seconds_of(trimmed.at("p")), (std::vector<double>{-0.5, 1}));
}

}  // namespace
}  // namespace corvelin
