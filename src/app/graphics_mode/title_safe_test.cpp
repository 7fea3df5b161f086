/*
 * Checks the frame mostly with the picture as large as the canvas, so the expected numbers are the
 * insets themselves.
 */
#include "app/graphics_mode/title_safe.h"

#include <gtest/gtest.h>

namespace corvelin::app::graphics_mode {
namespace {

TEST(TitleSafe, TenPercentInCutToWholePixels) {
  const Rect full = title_safe({0, 0, 1920, 1080}, 1920, 1080);
  EXPECT_EQ(full, (Rect{192, 108, 1536, 864}));
  const Rect tall = title_safe({0, 0, 1080, 1350}, 1080, 1350);
  EXPECT_DOUBLE_EQ(tall.x, 108);
  EXPECT_DOUBLE_EQ(tall.y, 135);
  const Rect odd = title_safe({0, 0, 15, 15}, 15, 15);  // insets of 1.5 cut to 1
  EXPECT_DOUBLE_EQ(odd.x, 1);
  EXPECT_DOUBLE_EQ(odd.width, 13);
  // Each inset of 0.1 is cut to 0, so the frame keeps the picture's full width.
  const Rect none = title_safe({0, 0, 100, 100}, 0, -5);  // sides below 1 count as 1
  EXPECT_DOUBLE_EQ(none.width, 100);
}

}  // namespace
}  // namespace corvelin::app::graphics_mode
