/*
 * Pins the card's motion to worked numbers: the curves first, then the edge geometry, then the
 * windows of a 4 s card and of one half the nominal length, and last the cursor's blink. Expected
 * edges are mostly built with edge_at itself, so the window tests check timing while the geometry
 * test checks places. Many comparisons are exact, so the expected values are computed with the
 * same operations in the same order as the code under test.
 */
#include "core/section_card/section_card_motion.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace corvelin {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

// Copies the bands into a vector, which can be compared as a whole with an expected list;
// SectionCardBands has no equality of its own.
std::vector<IndexedSectionCardBand> bands_at(const SectionCardMotion& motion, double t) {
  const SectionCardBands bands = motion.bands(t);
  return {bands.begin(), bands.end()};
}

TEST(CubicBezier, Values) {
  struct Case {
    CubicBezier curve;
    double x;
    double y;
  };
  const Case cases[] = {
      {sweep_curve, 0.5, 0.5},
      {sweep_curve, 0.25, 0.0708},
      {sweep_curve, 0.75, 0.9292},
      {content_curve, 0.25, 0.8256},
      {content_curve, 0.5, 0.9718},
      {sweep_curve, 0, 0},
      {sweep_curve, -1, 0},
      {sweep_curve, nan, 0},
      {sweep_curve, 1, 1},
      {content_curve, 7, 1},
      {CubicBezier{0, 0, 1, 1}, 0.3, 0.3},
  };
  // The table gives four decimals, so half a unit of the last one is allowed.
  for (const Case& c : cases) EXPECT_NEAR(c.curve.value(c.x), c.y, 5e-5) << c.x;
  // Exact, because x(0.5) is already 0.5 on this symmetric curve and the search stops at its first
  // guess.
  EXPECT_EQ(sweep_curve.value(0.5), 0.5);

  // A curve whose slope vanishes where Newton starts falls back to bisection and still lands on x.
  const CubicBezier flat_start{0, 0, 1, 1};
  // x and y are both 3t^2 - 2t^3 on this curve, so the eased value equals x.
  EXPECT_NEAR(flat_start.value(1e-4), 1e-4, 1e-6);
  // Here x(t) is 1 - (1 - t)^3, which flattens towards t = 1. From 0.99 the first Newton step
  // lands near t = -32 and the remaining six do not bring it back, so bisection has to find the
  // answer.
  const CubicBezier steep{1, 0, 1, 0};
  for (double x : {0.01, 0.3, 0.99}) {
    const double y = steep.value(x);
    EXPECT_GE(y, 0);
    EXPECT_LE(y, 1);
  }
}

TEST(SectionCardMotion, CreateSanitisesAndGeometryFollowsTheAspect) {
  EXPECT_EQ(SectionCardMotion::create(-1, 0), (SectionCardMotion{0, 0.5625}));
  EXPECT_EQ(SectionCardMotion::create(nan, -2), (SectionCardMotion{0, 0.5625}));
  EXPECT_EQ(SectionCardMotion::create(4, nan), (SectionCardMotion{4, 0.5625}));
  EXPECT_EQ(SectionCardMotion::create(4, 2), (SectionCardMotion{4, 2}));

  const SectionCardMotion wide = SectionCardMotion::create(4, 0.5625);
  EXPECT_EQ(wide.edge_at(0), (SectionCardMotionBand{-0.62, 0.5625 * 0.2867453857588079, 0.5625}));
  // The travel floor is 1.7112 in single precision: 1.7111999988555908.
  EXPECT_EQ(wide.edge_at(1).position, -0.62 + 1.7111999988555908);

  // A tall frame slants more: the start moves further left and the travel grows past the floor.
  const SectionCardMotion tall = SectionCardMotion::create(4, 2);
  // With s about 0.5735 the start is about -0.752 and the travel about 2.044, beyond both fixed
  // limits.
  const double s = 2 * 0.2867453857588079;
  const double start = -0.005 - (s / 2 + 0.46);
  EXPECT_EQ(tall.edge_at(0).position, start);
  EXPECT_EQ(tall.edge_at(1).position, start + (s / 2 + (1 - start) + 0.005));
}

TEST(SectionCardMotion, BandsAndWipesOfAFourSecondCard) {
  const SectionCardMotion m = SectionCardMotion::create(4, 0.5625);
  const auto band = [&](int index, double p) { return IndexedSectionCardBand{index, m.edge_at(p)}; };

  // Band 0 is a ninth of the way in, and band 1 starts at this very time: a window includes its
  // start.
  EXPECT_EQ(bands_at(m, 0.08), (std::vector{band(0, 0.08 / 0.72), band(1, 0)}));
  EXPECT_EQ(m.reveal(0.08).wipe_in, m.edge_at(0.08 / 0.72));
  EXPECT_EQ(bands_at(m, 0), (std::vector{band(0, 0)}));
  // Band 1 enters over [0.08, 0.08 + 0.72), whose end is 0.7999999999999999.
  EXPECT_EQ(bands_at(m, 0.7999999999999999), (std::vector{band(2, (0.7999999999999999 - 0.16) / 0.72)}));
  // Band 0 and the wipe-in share a window that excludes its end, which leaves bands 1 and 2.
  EXPECT_EQ(bands_at(m, 0.72).size(), 2u);
  EXPECT_EQ(m.reveal(0.72).wipe_in, std::nullopt);

  // Between the two groups of bands no edge is in flight, yet the card is not outside: it shows in
  // full.
  EXPECT_TRUE(bands_at(m, 2.0).empty());
  EXPECT_EQ(m.reveal(2.0), (SectionCardReveal{std::nullopt, std::nullopt, false}));
  EXPECT_EQ(m.content_progress(2.0), 1);

  EXPECT_EQ(bands_at(m, 3.12), (std::vector{band(0, 0)}));
  // D - 0.72 is 3.2800000000000002: band 2 leaves together with the wipe-out.
  const double out = 4 - 0.72;
  EXPECT_EQ(bands_at(m, out), (std::vector{band(0, (out - 3.12) / 0.72), band(1, (out - 3.2) / 0.72), band(2, 0)}));
  EXPECT_EQ(m.reveal(out), (SectionCardReveal{std::nullopt, m.edge_at(0), false}));
  // The literal 3.28 lies just below 4 - 0.72 as computed, so band 2 has not started.
  EXPECT_EQ(bands_at(m, 3.28).size(), 2u);
  EXPECT_EQ(m.reveal(3.999).wipe_out, m.edge_at((3.999 - out) / 0.72));

  // The duration itself is already past the card, and NaN fails the range checks.
  for (double t : {-0.001, 4.0, 4.5, nan}) {
    EXPECT_EQ(m.reveal(t), (SectionCardReveal{std::nullopt, std::nullopt, true})) << t;
    EXPECT_TRUE(bands_at(m, t).empty()) << t;
  }
  EXPECT_EQ(m.content_progress(0.52), 0);
  EXPECT_EQ(m.content_progress(0.1), 0);
  // A quarter of the way through the text's 0.45 s, the same point as content_curve at 0.25 in the
  // table above.
  EXPECT_NEAR(m.content_progress(0.52 + 0.45 / 4), 0.8256, 5e-5);
}

TEST(SectionCardMotion, ShortCardsScaleEveryWindowButTheBlink) {
  const SectionCardMotion half = SectionCardMotion::create(0.88, 0.5625);
  // The scale is 0.5, which halves the offsets and windows: bands start at 0, 0.04 and 0.08 and
  // run 0.36 s.
  const double k = 0.88 / 1.76;
  const double length = 0.72 * k;
  EXPECT_EQ(bands_at(half, 0.04 * 2 * k).size(), 2u);
  EXPECT_EQ(bands_at(half, 0.16 * k)[2], (IndexedSectionCardBand{2, half.edge_at(0)}));
  EXPECT_EQ(half.reveal(0.1).wipe_in, half.edge_at(0.1 / length));
  EXPECT_EQ(half.reveal(0.88 - length).wipe_out, half.edge_at(0));
  EXPECT_NEAR(half.content_progress(0.52 * k + 0.45 * k / 2), 0.9718, 5e-5);

  // The cursor's window is [0.26, 0.44) and it would blink from 0.485: it never gets there.
  EXPECT_FALSE(SectionCardMotion::cursor_lit(0.88, 0.25));
  EXPECT_TRUE(SectionCardMotion::cursor_lit(0.88, 0.26));
  EXPECT_TRUE(SectionCardMotion::cursor_lit(0.88, 0.43));
  EXPECT_FALSE(SectionCardMotion::cursor_lit(0.88, 0.44));

  // A card of length 0 shows nothing, and its text has fully come in.
  const SectionCardMotion empty = SectionCardMotion::create(0, 0.5625);
  for (double t : {-1.0, 0.0, 0.5}) {
    EXPECT_TRUE(empty.reveal(t).outside);
    EXPECT_TRUE(bands_at(empty, t).empty());
    EXPECT_EQ(empty.content_progress(t), 1);
    EXPECT_FALSE(SectionCardMotion::cursor_lit(0, t));
  }
}

TEST(SectionCardMotion, CursorBlinksUntilTooLittleOfItsWindowRemains) {
  struct Case {
    double t;
    bool lit;
  };
  // Phases from 0.97 on: lit to 1.50, dark to 2.03, lit to 2.56, dark to 3.09. The next lit one
  // would have 0.03 s before the window ends at 3.12, so it stays dark.
  const Case cases[] = {
      {0.519, false}, {0.52, true},  {0.96, true}, {0.97, true},  {1.49, true},  {1.51, false},
      {2.02, false},  {2.04, true},  {2.55, true}, {2.57, false}, {3.08, false}, {3.1, false},
      {3.119, false}, {3.12, false}, {3.9, false}, {nan, false},  {-1.0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(SectionCardMotion::cursor_lit(4, c.t), c.lit) << c.t;

  // A longer window keeps the even phase that starts with at least half a period left (0.265 s).
  EXPECT_TRUE(SectionCardMotion::cursor_lit(4.3, 3.1));
  // A NaN duration counts as 0, whose window is empty.
  EXPECT_FALSE(SectionCardMotion::cursor_lit(nan, 1));
}

}  // namespace
}  // namespace corvelin
