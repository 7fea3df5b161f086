/*
 * Draws a 40 by 20 window holding one red square at scales 1 and 2, and checks the bitmap's size
 * and two of its pixels.
 */
#include "ui/testing/window_picture.h"

#include <gtest/gtest.h>

#include "ui/elements/styled_element.h"
#include "ui/style/colour.h"
#include "ui/testing/test_window.h"

namespace corvelin::ui {
namespace {

TEST(WindowPicture, DrawsTheWindowAtTheScaleAsked) {
  TestWindow w(
      [](Window&) {
        return AnyElement(
            div().size_full().relative().child(div().absolute().left(10).top(0).w(10).h(10).bg(rgb(0xFF0000))));
      },
      {40, 20});
  for (const float scale : {1.0f, 2.0f}) {
    const Bitmap picture = testing::window_picture(*w, scale);
    ASSERT_EQ(picture.width, static_cast<int>(40 * scale));
    ASSERT_EQ(picture.height, static_cast<int>(20 * scale));
    // The square spans x 10 to 20, so 15 falls inside and 25 outside; at scale 2 those are pixels
    // 30 and 50.
    EXPECT_EQ(picture.at(static_cast<int>(15 * scale), static_cast<int>(5 * scale)), 0xFFFF0000u);
    EXPECT_NE(picture.at(static_cast<int>(25 * scale), static_cast<int>(5 * scale)), 0xFFFF0000u);
  }
  EXPECT_EQ(testing::window_picture(*w, 0).width, 0);
}

}  // namespace
}  // namespace corvelin::ui
