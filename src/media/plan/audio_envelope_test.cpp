/*
 * Checks the gain envelope through value(), the gain at one time, and points(), the sampled and
 * thinned curve. The helpers build a clip whose planned range is the whole clip; the tests then
 * add fades, declicks or keyframes and compare times, counts and gains. The expected counts follow
 * from how points() works: it gathers range ends, ramp eighths and keyframe steps, sorts them, and
 * drops duplicates and flat interior points.
 */
#include "media/plan/audio_envelope.h"

#include <cmath>

#include <gtest/gtest.h>

namespace corvelin::render {
namespace {

Time seconds(double s) { return Time{static_cast<std::int64_t>(std::llround(s * Time::per_second))}; }

AudioProperties sound(double gain_db, Time fade_in = {}, Time fade_out = {}) {
  AudioProperties a;
  a.gainDB = gain_db;
  a.fadeIn = fade_in;
  a.fadeOut = fade_out;
  return a;
}

// The settings go in twice because the envelope reads the gain from the clip and the fade lengths
// from its own `audio`.
AudioEnvelope envelope_of(Time start, Time duration, AudioProperties audio = {}) {
  AudioEnvelope e;
  e.clip.start = start;
  e.clip.duration = duration;
  e.clip.audio = audio;
  e.audio = audio;
  e.range = {start, duration};
  return e;
}

std::vector<Time> times_of(const std::vector<GainPoint>& points) {
  std::vector<Time> out;
  for (const GainPoint& p : points) out.push_back(p.time);
  return out;
}

// Keys are {seconds since the clip's start, dB} pairs, appended in the order given, so a test can
// store them unsorted.
void add_gain_keys(AudioEnvelope& e, std::vector<std::pair<double, double>> keys) {
  std::vector<Keyframe>& list = e.clip.keyframes["audio.gainDB"];
  for (const auto& [at, db] : keys) list.push_back({seconds(at), ParamValue::number(db), Interpolation::linear});
}

TEST(AudioEnvelope, FlatClipKeepsOnlyTheRangeEnds) {
  const AudioEnvelope e = envelope_of(seconds(2), seconds(5), sound(-6));
  const std::vector<GainPoint> points = e.points(0.5);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].time, seconds(2));
  EXPECT_EQ(points[1].time, seconds(7));
  // The factor scales the linear gain: -6 dB is about 0.501, so the point holds about 0.251.
  EXPECT_DOUBLE_EQ(points[0].gain, 0.5 * std::pow(10.0, -6.0 / 20.0));
}

TEST(AudioEnvelope, SilentBelowTheFloorAndForLevelsThatAreNotNumbers) {
  for (const double db : {-96.0, -120.0, std::nan("")}) {
    // The fade adds sample times up to 1 s, but each gain there is 0, so the interior points
    // collapse and only 0 s and 4 s remain.
    AudioEnvelope e = envelope_of(Time{}, seconds(4), sound(db, seconds(1)));
    const std::vector<GainPoint> points = e.points(1.0);
    ASSERT_EQ(points.size(), 2u) << db;
    for (const GainPoint& p : points) EXPECT_EQ(p.gain, 0.0) << db;
  }
}

TEST(AudioEnvelope, ClipFadeInGetsNinePointsOnAQuarterSine) {
  const AudioEnvelope e = envelope_of(Time{}, seconds(10), sound(0, seconds(1)));
  const std::vector<GainPoint> points = e.points(1.0);
  std::vector<Time> expected;
  for (int k = 0; k <= 8; ++k) expected.push_back(Time{k * Time::per_second / 8});
  // The range end. The point at 1 s stays too, since its left neighbour on the ramp is lower.
  expected.push_back(seconds(10));
  EXPECT_EQ(times_of(points), expected);
  EXPECT_NEAR(e.value(seconds(0.5)), std::sin(3.14159265358979 / 4), 1e-12);
  EXPECT_EQ(points.front().gain, 0.0);
  EXPECT_EQ(points[8].gain, 1.0);
}

TEST(AudioEnvelope, FadeOutsOfClipTransitionAndProgrammeEndAtTheirEnds) {
  AudioEnvelope e = envelope_of(Time{}, seconds(10), sound(0, Time{}, seconds(2)));
  EXPECT_EQ(e.value(seconds(10)), 0.0);
  EXPECT_NEAR(e.value(seconds(9)), std::sin(3.14159265358979 / 4), 1e-12);

  e = envelope_of(Time{}, seconds(10));
  e.fade_out = FadeRamp{seconds(8), seconds(1)};
  EXPECT_EQ(e.value(seconds(9)), 0.0);
  // Past the fade's end the time left is negative and clamps to 0, so the clip stays silent.
  EXPECT_EQ(e.value(seconds(9.5)), 0.0);
  EXPECT_EQ(e.value(seconds(8)), 1.0);
  EXPECT_EQ(e.points(1.0).size(), 11u);  // 0, eighths of 8 .. 9, and 10

  e = envelope_of(Time{}, seconds(10));
  e.project_fade = ProjectFade{seconds(2), seconds(4)};
  e.project_end = seconds(10);
  // The programme's fade is straight, not a quarter sine: 1 s into a 2 s fade-in and 2 s before
  // the end of a 4 s fade-out are both halfway.
  EXPECT_DOUBLE_EQ(e.value(seconds(1)), 0.5);
  EXPECT_DOUBLE_EQ(e.value(seconds(8)), 0.5);
  const std::vector<Time> times = times_of(e.points(1.0));
  EXPECT_EQ(times.size(), 18u);  // eighths of both fades; 2 s to 6 s is flat but 2 s and 6 s start and end fades
  EXPECT_EQ(times[1], Time{Time::per_second / 4});
}

TEST(AudioEnvelope, ZeroLengthTransitionFadeIsCompleteFromItsStart) {
  AudioEnvelope e = envelope_of(Time{}, seconds(4));
  e.fade_in = FadeRamp{seconds(1), Time{}};
  EXPECT_EQ(e.value(seconds(1)), 1.0);
  EXPECT_EQ(e.value(seconds(0.5)), 0.0);
  e.fade_in.reset();
  e.fade_out = FadeRamp{seconds(3), Time{}};
  // A fade-out measures the time left to its end: 0 at 3 s counts as complete and gives 1, while
  // -0.5 s at 3.5 s gives 0.
  EXPECT_EQ(e.value(seconds(3)), 1.0);
  EXPECT_EQ(e.value(seconds(3.5)), 0.0);
  for (const GainPoint& p : e.points(1.0)) EXPECT_FALSE(std::isnan(p.gain));
}

TEST(AudioEnvelope, DeclicksAreThreeMillisecondStraightRamps) {
  AudioEnvelope e = envelope_of(seconds(1), seconds(2));
  e.declick_in = e.declick_out = true;
  const Time three_ms{2'116'800};
  EXPECT_EQ(times_of(e.points(1.0)),
            (std::vector<Time>{seconds(1), seconds(1) + three_ms, seconds(3) - three_ms, seconds(3)}));
  // 1,058,400 flicks is half of the 2,116,800 in the ramp, so a straight ramp stands at 0.5.
  EXPECT_NEAR(e.value(seconds(1) + Time{1'058'400}), 0.5, 1e-12);
  EXPECT_NEAR(e.value(seconds(3) - Time{1'058'400}), 0.5, 1e-12);
}

TEST(AudioEnvelope, KeyframeSpansAreSampledInStepsOfAtMostFiftyMilliseconds) {
  struct Case {
    double apart;
    std::size_t points;
  };
  // One second needs 1 / 0.05 = 20 steps, so 21 points. Ten seconds would need 200 but is capped
  // at 24 steps, so 25 points. 0.01 s takes a single step, leaving its two ends.
  for (const Case c : {Case{1.0, 21}, Case{10.0, 25}, Case{0.01, 2}}) {
    AudioEnvelope e = envelope_of(Time{}, seconds(c.apart));
    add_gain_keys(e, {{c.apart, -20}, {0.0, 0}});  // stored out of order
    const std::vector<GainPoint> points = e.points(1.0);
    EXPECT_EQ(points.size(), c.points) << c.apart;
    EXPECT_DOUBLE_EQ(points.front().gain, 1.0);
    EXPECT_NEAR(points.back().gain, 0.1, 1e-12);
  }
  // Keys at one time add no span; keys outside the range are left out.
  AudioEnvelope e = envelope_of(Time{}, seconds(1));
  // The span from 0.5 s to 3 s is sampled as a whole, then the samples past the 1 s range end are
  // dropped.
  add_gain_keys(e, {{0.5, 0}, {0.5, -6}, {3.0, -12}});
  for (const GainPoint& p : e.points(1.0)) EXPECT_LE(p.time, seconds(1));
}

TEST(AudioEnvelope, RangeOfNoLengthGivesNoPoints) {
  AudioEnvelope e = envelope_of(seconds(1), seconds(2));
  e.range.duration = Time{};
  EXPECT_TRUE(e.points(1.0).empty());
  e.range.duration = seconds(-1);
  EXPECT_TRUE(e.points(1.0).empty());
}

TEST(AudioEnvelope, ThinningKeepsRampsAndEqualEndsOnly) {
  // A fade in and out with a plateau: the plateau collapses to its two ends.
  const AudioEnvelope e = envelope_of(Time{}, seconds(8), sound(0, seconds(1), seconds(1)));
  const std::vector<GainPoint> points = e.points(1.0);
  // Nine samples for each fade. The plateau ends at 1 s and 7 s stay because each has a neighbour
  // on a slope.
  ASSERT_EQ(points.size(), 18u);
  EXPECT_EQ(points[8].time, seconds(1));
  EXPECT_EQ(points[9].time, seconds(7));
}

TEST(AudioEnvelope, HugeTimesDoNotOverflow) {
  AudioEnvelope e = envelope_of(Time{INT64_MAX / 2}, Time{INT64_MAX / 2}, sound(0, Time{INT64_MAX}));
  e.project_fade = ProjectFade{Time{INT64_MAX}, Time{INT64_MAX}};
  e.project_end = Time{INT64_MIN};
  const std::vector<GainPoint> points = e.points(1.0);
  EXPECT_FALSE(points.empty());
  // Strictly rising times mean that points() still returns a sorted list without duplicates when
  // its inputs lie at the limits of 64 bits.
  for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LT(points[i - 1].time, points[i].time);
}

}  // namespace
}  // namespace corvelin::render
