/*
 * Checks the anchor words through the shared enum reading and writing, then the pop keyframes at
 * the shortest clip, off the sample grid and at the largest duration.
 */
#include "core/kit/sticker_anchor.h"

#include <gtest/gtest.h>

#include "core/json/testing/json_test_support.h"

namespace corvelin {
namespace {

constexpr std::int64_t kMs = Time::per_millisecond;

TEST(StickerAnchor, Words) {
  EXPECT_EQ(from_word<StickerAnchor>("center"), StickerAnchor::center);
  EXPECT_EQ(from_word<StickerAnchor>("Center"), std::nullopt);
  EXPECT_EQ(from_word<StickerAnchor>("lowerThird"), StickerAnchor::lowerThird);
  // A text that reads comes back as the same word; one that does not comes back as the error text.
  EXPECT_EQ(testing_support::read_then_write<StickerAnchor>(R"("topRight")"), R"("topRight")");
  EXPECT_EQ(testing_support::read_then_write<StickerAnchor>(R"("middle")"),
            "error: cannot initialize StickerAnchor from invalid String value middle");
  EXPECT_EQ(testing_support::read_then_write<StickerAnchor>("6"), "error: expected a string");
}

TEST(StickerAnchor, PopKeyframes) {
  EXPECT_TRUE(sticker_anchor_pop(Time{790 * kMs}, 1).empty());
  // One flick under 800 ms is still too short, so the limit itself is the first duration that
  // gives keys.
  EXPECT_TRUE(sticker_anchor_pop(Time{800 * kMs - 1}, 1).empty());
  EXPECT_TRUE(sticker_anchor_pop(Time{-5 * Time::per_second}, 1).empty());

  // At the limit the end keys are 800 less 300, 200 and 50 ms, so they fall at 500, 600 and 750
  // ms.
  const std::vector<Keyframe> edge = sticker_anchor_pop(Time{800 * kMs}, 2);
  const std::vector<Keyframe> expected = {
      {Time{0}, ParamValue::number(2 * 0.01), Interpolation::easeOut},
      {Time{150 * kMs}, ParamValue::number(2 * 1.1), Interpolation::easeInOut},
      {Time{250 * kMs}, ParamValue::number(2), Interpolation::linear},
      {Time{500 * kMs}, ParamValue::number(2), Interpolation::linear},
      {Time{600 * kMs}, ParamValue::number(2 * 1.1), Interpolation::easeIn},
      {Time{750 * kMs}, ParamValue::number(2 * 0.01), Interpolation::linear},
  };
  EXPECT_EQ(edge, expected);

  // Times before the end land on the 48 kHz grid, halves away from zero.
  const std::int64_t sample = Time::per_sample_48k;
  // The remainder here is exactly half a sample, so the fourth key moves up by one whole sample.
  const std::vector<Keyframe> off_grid = sticker_anchor_pop(Time{10 * Time::per_second + sample / 2}, 1);
  ASSERT_EQ(off_grid.size(), 6u);
  EXPECT_EQ(off_grid[3].time.flicks, 9'700 * kMs + sample);
  // One flick less than half a sample rounds down instead, back to 9,950 ms.
  EXPECT_EQ(sticker_anchor_pop(Time{10 * Time::per_second + sample / 2 - 1}, 1)[5].time.flicks, 9'950 * kMs);

  // A huge duration saturates instead of overflowing.
  const std::vector<Keyframe> huge = sticker_anchor_pop(Time{std::numeric_limits<std::int64_t>::max()}, 1);
  ASSERT_EQ(huge.size(), 6u);
  // The two offsets differ by 100 ms, a whole number of samples, so rounding cannot bring the keys
  // together.
  EXPECT_LT(huge[3].time, huge[4].time);
  EXPECT_EQ(huge[3].time.flicks % sample, 0);
}

}  // namespace
}  // namespace corvelin
