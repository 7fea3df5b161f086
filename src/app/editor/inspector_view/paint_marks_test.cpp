#include "app/editor/inspector_view/paint_marks.h"

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::app::editor::inspector_view {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(InspectorPaintMarks, AFrameSumsTheLayoutAndThePaintBetweenTheMarks) {
  const Clock::time_point t0 = Clock::now();
  PaintMarks marks;
  std::vector<float> samples;
  first_prepaint(marks, t0);
  second_prepaint(marks, t0 + milliseconds(3));
  // The time between the prepaint and the paint of the first mark is no one's.
  first_paint(marks, t0 + milliseconds(10));
  second_paint(marks, samples, t0 + milliseconds(12));
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_NEAR(samples[0], 5, 1e-3);

  // A frame whose first mark did not paint counts its layout only; an unpainted second records nothing.
  first_prepaint(marks, t0 + milliseconds(20));
  second_prepaint(marks, t0 + milliseconds(21));
  second_paint(marks, samples, t0 + milliseconds(30));
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_NEAR(samples[1], 1, 1e-3);
  first_prepaint(marks, t0 + milliseconds(40));
  second_prepaint(marks, t0 + milliseconds(41));
  first_paint(marks, t0 + milliseconds(42));
  EXPECT_EQ(samples.size(), 2u);
}

TEST(InspectorPaintMarks, AFullListTakesNoMore) {
  const Clock::time_point t0 = Clock::now();
  PaintMarks marks;
  std::vector<float> samples(200'000, 1.0f);
  first_prepaint(marks, t0);
  second_prepaint(marks, t0);
  first_paint(marks, t0);
  second_paint(marks, samples, t0 + milliseconds(1));
  EXPECT_EQ(samples.size(), 200'000u);
}

}  // namespace
}  // namespace corvelin::app::editor::inspector_view
