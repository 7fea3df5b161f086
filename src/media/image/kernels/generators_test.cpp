#include "media/image/kernels/generators.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "media/image/testing/kernel_test_support.h"

namespace corvelin::image {
namespace {

std::vector<Vec4> draw(Op op, const std::vector<Vec4>& params, const std::vector<std::pair<float, float>>& at) {
  Points p{};
  for (std::size_t i = 0; i < at.size(); ++i) {
    p.x[i] = at[i].first;
    p.y[i] = at[i].second;
  }
  Pixels out;
  generate(op, params.data(), p, static_cast<int>(at.size()), out);
  return lanes_of(out, static_cast<int>(at.size()));
}

Vec4 scaled(const Vec4& v, float k) { return {v[0] * k, v[1] * k, v[2] * k, v[3] * k}; }

TEST(Generators, RoundedRectangle) {
  const Vec4 grey{0.25f, 0.25f, 0.25f, 0.5f};  // premultiplied, as the filter stores it
  const auto got = draw(Op::rounded_rectangle, {{10, 10, 20, 10}, {3, 0, 0, 0}, grey},
                        {{20, 15}, {10, 15}, {10, 10}, {12, 12}, {40, 40}});
  EXPECT_EQ(got[0], grey);                        // inside
  EXPECT_TRUE(near(got[1], scaled(grey, 0.5f)));  // on a straight edge: half covered
  EXPECT_EQ(got[2], (Vec4{}));                    // the cut-off corner
  EXPECT_EQ(got[3], grey);                        // inside the corner's arc
  EXPECT_EQ(got[4], (Vec4{}));
  // A radius beyond half the shorter side is cut to it: the ends of a 20 × 10 pill are round.
  const auto pill = draw(Op::rounded_rectangle, {{10, 10, 20, 10}, {100, 0, 0, 0}, grey}, {{11, 11}});
  EXPECT_EQ(pill[0], (Vec4{}));
}

TEST(Generators, Gradients) {
  const Vec4 red{1, 0, 0, 1}, clear_blue{0, 0, 1, 0.5f};  // straight; the ops premultiply
  const Vec4 blue_p{0, 0, 0.5f, 0.5f};
  // Equal radii make a hard-edged disc: colour 0 inside, colour 1 from the radius out.
  const auto disc = draw(Op::radial_gradient, {{0, 0, 5, 5}, red, clear_blue}, {{0, 4.9f}, {0, 5}, {3, 4}});
  EXPECT_EQ(disc[0], red);
  EXPECT_EQ(disc[1], blue_p);
  EXPECT_EQ(disc[2], blue_p);
  const auto ring = draw(Op::radial_gradient, {{0, 0, 10, 20}, red, clear_blue}, {{0, 5}, {15, 0}, {0, 30}});
  EXPECT_EQ(ring[0], red);
  EXPECT_TRUE(near(ring[1], {0.5f, 0, 0.25f, 0.75f}));
  EXPECT_EQ(ring[2], blue_p);

  const auto line = draw(Op::linear_gradient, {{0, 0, 10, 0}, red, clear_blue}, {{-3, 7}, {2.5f, -1}, {12, 0}});
  EXPECT_EQ(line[0], red);
  EXPECT_TRUE(near(line[1], {0.75f, 0, 0.125f, 0.875f}));
  EXPECT_EQ(line[2], blue_p);
  // Both points the same: colour 0 everywhere rather than a division by zero.
  EXPECT_EQ(draw(Op::linear_gradient, {{3, 3, 3, 3}, red, clear_blue}, {{9, 9}})[0], red);
}

TEST(Generators, Ripple) {
  const Vec4 white{1, 1, 1, 0.5f};
  // A disc of radius 4 at half alpha inside a ring of radius 10 with a hole of radius 8.
  const std::vector<Vec4> p{{0, 0, 1, 0}, {4, 0.5f, 10, 8}, white};
  const auto got = draw(Op::ripple, p, {{0, 0}, {6, 0}, {9, 0}, {20, 0}});
  EXPECT_TRUE(near(got[0], {0.25f, 0.25f, 0.25f, 0.25f}));  // disc 0.5, ring 1 × (1 − hole 1) = 0, × 0.5
  EXPECT_EQ(got[1], (Vec4{}));
  EXPECT_TRUE(near(got[2], {0.5f, 0.5f, 0.5f, 0.5f}));  // in the ring, past the hole
  EXPECT_EQ(got[3], (Vec4{}));
  // Neither disc alpha nor ring alpha: nothing.
  const auto ring_only = draw(Op::ripple, {{0, 0, 0, 0}, {4, 0, 10, -1}, white}, {{0, 0}});
  EXPECT_EQ(ring_only[0], (Vec4{}));
}

TEST(Generators, PushedMapMovesThePoints) {
  Points p{};
  p.x[0] = 4;
  p.y[0] = 6;
  map_points({0.5f, 0, 0, 2}, {1, -1, 1, 0}, p, 1);
  EXPECT_EQ(p.x[0], 3);
  EXPECT_EQ(p.y[0], 11);
  // Any other op draws nothing.
  EXPECT_EQ(draw(Op::opacity, {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}, {{0, 0}})[0], (Vec4{}));
}

}  // namespace
}  // namespace corvelin::image
