/*
 * Pins down what the geometry functions return, mostly through tables of inputs and expected
 * results run in a loop. Results are compared exactly, except for a map multiplied by its inverse,
 * which may round. The rows dwell on the special cases: null rectangles in several forms, the
 * infinite one, negative and zero sizes, NaN and overflow. Table loops print the input on failure,
 * so that the failing row can be found.
 */
#include "media/image/geometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "media/image/testing/geometry_test_support.h"

namespace corvelin::image {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN equals nothing, itself included, so it serves only as input here and is looked for with
// std::isnan.
const double kNaN = std::nan("");

TEST(Geometry, Predicates) {
  EXPECT_TRUE(is_null(kNullRect));
  // Either sign of infinity, in x or in y, is enough.
  EXPECT_TRUE(is_null({-kInf, 0, 5, 5}));
  EXPECT_TRUE(is_null({0, kInf, 5, 5}));
  EXPECT_FALSE(is_null({kNaN, 0, 5, 5}));  // NaN is not infinite
  EXPECT_TRUE(is_infinite(kInfiniteRect));
  // One differing field is enough to lose the infinite rectangle's meaning, even if its value is
  // huge.
  EXPECT_FALSE(is_infinite({kInfiniteRect.x, kInfiniteRect.y, kInfiniteRect.width, 1e308}));
  EXPECT_FALSE(is_null(kInfiniteRect));
  EXPECT_TRUE(is_empty(kNullRect));
  EXPECT_TRUE(is_empty({3, 4, 0, 5}));
  EXPECT_TRUE(is_empty({3, 4, 5, 0}));
  // A negative width still covers an area; only a zero one is empty.
  EXPECT_FALSE(is_empty({3, 4, -1, 5}));
  // Finite and empty do not exclude each other.
  EXPECT_TRUE(is_finite({3, 4, 0, 5}));
  EXPECT_FALSE(is_finite(kInfiniteRect));
  EXPECT_EQ(min_x({5, 5, -2, 3}), 3);
  EXPECT_EQ(min_y({5, 5, 2, -3}), 2);
  // The answer is +infinity even though x itself is -infinity.
  EXPECT_EQ(min_x({-kInf, 0, 1, 1}), kInf);
  EXPECT_TRUE(is_identity({1, -0.0, 0, 1, -0.0, 0}));
  // No tolerance: the smallest shift makes a map other than the identity.
  EXPECT_FALSE(is_identity({1, 0, 0, 1, 0, 1e-300}));
}

TEST(Geometry, Standardized) {
  // In the second row x is 5 and the width -2, so the low edge is 3; the third row does the same
  // for y.
  const struct {
    Rect in, out;
  } cases[] = {
      {{0, 0, 10, 10}, {0, 0, 10, 10}}, {{5, 5, -2, 3}, {3, 5, 2, 3}}, {{5, 5, 2, -3}, {5, 2, 2, 3}},
      {{-kInf, 3, -1, 7}, kNullRect},  // null in any form becomes the one null rectangle
      {kInfiniteRect, kInfiniteRect},
  };
  for (const auto& c : cases) EXPECT_EQ(standardized(c.in), c.out) << ::testing::PrintToString(c.in);
}

TEST(Geometry, IntersectionAndUnion) {
  const Rect a{0, 0, 10, 10};
  // The fourth row writes the square of a from its far corner with negative sizes, and must behave
  // as a does.
  const struct {
    Rect a, b, intersection, union_of;
  } cases[] = {
      // Touching rectangles meet in a zero-width strip, not in null.
      {a, {10, 0, 5, 5}, {10, 0, 0, 5}, {0, 0, 15, 10}},
      {a, {11, 0, 5, 5}, kNullRect, {0, 0, 16, 10}},
      {a, {10, 10, 5, 5}, {10, 10, 0, 0}, {0, 0, 15, 15}},
      {{10, 10, -10, -10}, {5, 5, 10, 10}, {5, 5, 5, 5}, {0, 0, 15, 15}},
      // The infinite rectangle is handled arithmetically: the other side comes back standardised.
      {{5, 5, -2, 3}, kInfiniteRect, {3, 5, 2, 3}, kInfiniteRect},
      {kNullRect, {5, 5, -2, 3}, kNullRect, {3, 5, 2, 3}},
      {{-kInf, 0, 3, 3}, a, kNullRect, a},
      {kNullRect, kNullRect, kNullRect, kNullRect},
      // An empty rectangle widens a union like any other.
      {{20, 20, 0, 0}, a, kNullRect, {0, 0, 20, 20}},
  };
  // Each pair is tried both ways round, since the order of the operands must not matter.
  for (const auto& c : cases) {
    const auto where = ::testing::PrintToString(c.a) + " and " + ::testing::PrintToString(c.b);
    EXPECT_EQ(intersection(c.a, c.b), c.intersection) << where;
    EXPECT_EQ(intersection(c.b, c.a), c.intersection) << where;
    EXPECT_EQ(union_of(c.a, c.b), c.union_of) << where;
    EXPECT_EQ(union_of(c.b, c.a), c.union_of) << where;
  }
}

TEST(Geometry, Applying) {
  // Sends (x, y) to (-y, x), so a 4 by 2 rectangle at the origin becomes 2 by 4, lying to the left
  // of it.
  const Affine quarter_turn{0, 1, -1, 0, 0, 0};
  // In the second row x runs from 1 to 3 and becomes 2x + 1, from 3 to 7; y becomes 3y + 1, from 4
  // to 10. The last row's map sends every point to (3, 4), leaving a rectangle without size.
  const struct {
    Rect in;
    Affine t;
    Rect out;
  } cases[] = {
      {{0, 0, 4, 2}, quarter_turn, {-2, 0, 2, 4}},
      {{1, 1, 2, 2}, {2, 0, 0, 3, 1, 1}, {3, 4, 4, 6}},
      {{5, 5, -2, 3}, {}, {3, 5, 2, 3}},  // the identity still standardises
      {{5, 5, -2, 3}, {1, 0, 0, 1, 1, 0}, {4, 5, 2, 3}},
      {kInfiniteRect, {2, 0, 0, 2, 7, 7}, kInfiniteRect},
      {{0, 0, 4, 2}, {0, 0, 0, 0, 3, 4}, {3, 4, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(applying(c.in, c.t), c.out) << ::testing::PrintToString(c.in);
  // Null rectangles come back exactly as given, not normalised.
  const Rect minus_infinity{-kInf, 2, -3, 4};
  const Rect out = applying(minus_infinity, quarter_turn);
  // These two fields tell the input apart from kNullRect, whose x is +infinity and whose width is
  // 0.
  EXPECT_EQ(out.x, -kInf);
  EXPECT_EQ(out.width, -3);
}

TEST(Geometry, InsetAndIntegral) {
  // A width of 5 inset by 3 on both sides would be -1, hence null; inset by 2.5 it is exactly 0
  // and stays a rectangle.
  const struct {
    Rect in;
    double dx, dy;
    Rect out;
  } insets[] = {
      {{0, 0, 5, 4}, 3, 0, kNullRect},        {{0, 0, 5, 4}, 2.5, 0, {2.5, 0, 0, 4}},  // zero width, not null
      {{0, 0, 2, 2}, -1, -1, {-1, -1, 4, 4}}, {{5, 0, -5, 4}, 1, 1, {1, 1, 3, 2}},    {kNullRect, -1, -1, kNullRect},
  };
  for (const auto& c : insets) {
    EXPECT_EQ(inset_by(c.in, c.dx, c.dy), c.out) << ::testing::PrintToString(c.in) << " by " << c.dx;
  }
  // In the row {2.5, -0.5, -1, 1} the x edges are 1.5 and 2.5, which round out to 1 and 3, and the
  // y edges -0.5 and 0.5 go to -1 and 1. The infinite rectangle comes back the same because its
  // edges are already whole numbers.
  const struct {
    Rect in, out;
  } integrals[] = {
      {{0.25, 0.5, 1.5, 1}, {0, 0, 2, 2}}, {{1, 1, 0, 0.5}, {1, 1, 0, 1}},  // an empty axis on a whole edge stays empty
      {{0.5, 0, 0, 1}, {0, 0, 1, 1}},                                       // elsewhere it becomes one wide
      {{2.5, -0.5, -1, 1}, {1, -1, 2, 2}}, {{-3, 2, 4, 5}, {-3, 2, 4, 5}}, {kNullRect, kNullRect},
      {kInfiniteRect, kInfiniteRect},
  };
  for (const auto& c : integrals) EXPECT_EQ(integral(c.in), c.out) << ::testing::PrintToString(c.in);
}

TEST(Geometry, AffineArithmetic) {
  const Affine scale{2, 0, 0, 2, 0, 0};
  const Affine shift{1, 0, 0, 1, 3, 0};
  // The same two maps in both orders: the shift of 3 stays 3 when it comes last and is doubled
  // when the scale follows it.
  EXPECT_EQ(concatenated(scale, shift), (Affine{2, 0, 0, 2, 3, 0}));
  EXPECT_EQ(concatenated(shift, scale), (Affine{2, 0, 0, 2, 6, 0}));

  EXPECT_EQ(inverted({2, 0, 0, 4, 6, 8}), (Affine{0.5, 0, 0, 0.25, -3, -2}));
  // The determinant is 1 · 4 - 2 · 3 = -2, so this map has an inverse, and each of its six numbers
  // takes part.
  const Affine skew{1, 2, 3, 4, 5, 6};
  const Affine round_trip = concatenated(skew, inverted(skew));
  for (const double v :
       {round_trip.a - 1, round_trip.b, round_trip.c, round_trip.d - 1, round_trip.tx, round_trip.ty}) {
    // One is taken off the diagonal so that all six numbers can be compared with 0; the margin
    // allows for rounding in the divisions.
    EXPECT_NEAR(v, 0, 1e-12);
  }
  // Maps without an inverse come back unchanged.
  for (const Affine& t : {Affine{1, 2, 2, 4, 5, 6}, Affine{kInf, 0, 0, 1, 0, 0}, Affine{kNaN, 0, 0, 1, 0, 0}}) {
    // The determinants are 0, infinity and NaN in turn. The maps are compared by field because a
    // NaN in a would make whole maps unequal.
    const Affine i = inverted(t);
    EXPECT_EQ(i.b, t.b);
    EXPECT_EQ(i.tx, t.tx);
    EXPECT_EQ(std::isnan(i.a), std::isnan(t.a));
  }
}

TEST(Geometry, EngineRectangleArithmetic) {
  EXPECT_EQ(grow({1, 2, 3, 4}, 1, 2), (Rect{0, 0, 5, 8}));
  // A zero width stops growth on both axes, so the height stays 4 as well.
  EXPECT_EQ(grow({1, 2, 0, 4}, 1, 2), (Rect{1, 2, 0, 4}));
  EXPECT_EQ(grow(kNullRect, 1, 2), kNullRect);
  EXPECT_EQ(grow(kInfiniteRect, 1, 2), kInfiniteRect);
  // A margin beyond the range of doubles gives the infinite rectangle, never an infinite edge.
  EXPECT_EQ(grow({1, 2, 3, 4}, kInf, kInf), kInfiniteRect);
  // The margin is finite here, but twice 1e308 is beyond the largest double, so the grown width is
  // not.
  EXPECT_EQ(grow({1, 2, 3, 4}, 1e308, 1e308), kInfiniteRect);

  // The zero-width operand is left out; union_of would have stretched the result to {0, 0, 7, 10}.
  EXPECT_EQ(unite({7, 7, 0, 3}, {0, 0, 5, 5}), (Rect{0, 0, 5, 5}));
  EXPECT_EQ(unite({5, 5, -2, 3}, kNullRect), (Rect{5, 5, -2, 3}));  // passed through, not standardised
  EXPECT_EQ(unite({0, 0, 0, 3}, {1, 1, 2, 0}), kNullRect);
  EXPECT_EQ(unite(kInfiniteRect, kNullRect), kInfiniteRect);
  EXPECT_EQ(unite({0, 0, 1, 1}, {2, 2, 1, 1}), (Rect{0, 0, 3, 3}));

  // Given back with its negative width, where intersection() would give {3, 5, 2, 3}.
  EXPECT_EQ(intersect(kInfiniteRect, {5, 5, -2, 3}), (Rect{5, 5, -2, 3}));
  EXPECT_EQ(intersect({5, 5, -2, 3}, kInfiniteRect), (Rect{5, 5, -2, 3}));
  EXPECT_EQ(intersect({0, 0, 4, 4}, {2, 2, 4, 4}), (Rect{2, 2, 2, 2}));
}

TEST(Geometry, Snapping) {
  // In the first row the far x edge is 40.501, which rounds up to 41, and 41 - 10 gives 31. In the
  // row starting at -0.0015 both origins are within 0.002 of a whole number and land on 0 and 10,
  // while -0.003 is just too far off and takes in another pixel.
  const struct {
    Rect in, out;
  } cases[] = {
      {{10.001, 20, 30.5, 40}, {10, 20, 31, 40}},
      {{0.001, 0, 10, 10}, {0, 0, 10, 10}},  // within the tolerance of a whole pixel
      {{0.5, 0.5, 10, 10}, {0, 0, 11, 11}},
      {{-0.0015, 9.9985, 1, 1}, {0, 10, 1, 1}},
      {{-0.003, 0, 1, 1}, {-1, 0, 2, 1}},
      {{3.5, 2, 0, 0}, {3, 2, 1, 1}},  // never less than one pixel
      {{4, 2, 0.001, 0.001}, {4, 2, 1, 1}},
      {kNullRect, kNullRect},
      {kInfiniteRect, kInfiniteRect},
      {{kNaN, 0, 1, 1}, kNullRect},
      {{0, 0, kNaN, 1}, kNullRect},
      {{1e308, 0, 1e308, 1}, kInfiniteRect},  // the far edge overflows
  };
  for (const auto& c : cases) EXPECT_EQ(snapped(c.in), c.out) << ::testing::PrintToString(c.in);
}

}  // namespace
}  // namespace corvelin::image
