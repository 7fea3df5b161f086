/*
 * Opens two windows on one application, replaces the theme once, and checks that each window
 * redraws exactly once and that both ways of looking up the theme return the new one. Without a
 * window, the lookup must still give the dark defaults.
 */
#include "ui/theme/theme.h"

#include <gtest/gtest.h>

#include "ui/elements/styled_element.h"
#include "ui/testing/test_window.h"

namespace corvelin::ui {
namespace {

TEST(Theme, ANewThemeRedrawsEveryWindow) {
  TestWindow first([](Window&) { return AnyElement(div()); });
  auto second_view = first.app().new_entity<TestWindow::View>(
      [](Context<TestWindow::View>&) { return TestWindow::View{[](Window&) { return AnyElement(div()); }}; });
  Window second(first.app(), {}, second_view);
  (void)second.draw_now();
  EXPECT_EQ(theme(first.app()), Theme::dark());

  Theme t = Theme::dark();
  t.popover = rgb(0x111111);
  t.font_family = "Funnel Display";
  t.reduce_motion = true;
  // Both counts are taken before the change, so the first draws of the windows don't count as
  // redraws.
  const int before = first.renders();
  const int second_before = *second_view.read([](const TestWindow::View& v) { return v.renders; });
  set_theme(first.app(), t);
  first.settle();
  EXPECT_EQ(first.renders(), before + 1);
  EXPECT_EQ(*second_view.read([](const TestWindow::View& v) { return v.renders; }), second_before + 1);
  EXPECT_EQ(theme(first.app()), t);
  EXPECT_EQ(theme(&*first), t);
  EXPECT_EQ(theme(static_cast<const Window*>(nullptr)), Theme::dark());
}

}  // namespace
}  // namespace corvelin::ui
