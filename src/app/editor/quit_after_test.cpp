/*
 * Checks the timer on a test clock that moves only when told, so both the moment of quitting and
 * the message are exact.
 */
#include "app/editor/quit_after.h"

#include <gtest/gtest.h>

#include "ui/testing/test_app.h"

namespace corvelin::app::editor {
namespace {

TEST(QuitAfter, QuitsOnceTheSecondsHavePassedAndSaysSo) {
  ui::TestApp t;
  start_quit_after(*t.app, 2.5);
  t.dispatcher->run_until_parked();
  // One millisecond short of 2.5 s, so the application must still be running.
  t.dispatcher->advance_clock(ui::Delay::from_milliseconds(2499));
  EXPECT_FALSE(t.app->quitting());
  ::testing::internal::CaptureStderr();
  t.dispatcher->advance_clock(ui::Delay::from_milliseconds(1));
  t.dispatcher->run_until_parked();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "corvelin-app: quitting after 2.5 s\n");
  EXPECT_TRUE(t.app->has_quit());
}

TEST(QuitAfter, ZeroQuitsOnTheFirstTick) {
  ui::TestApp t;
  ::testing::internal::CaptureStderr();
  start_quit_after(*t.app, 0);
  t.dispatcher->run_until_parked();
  // A zero wait still goes through the timer, so the clock is advanced by nothing to let it fire.
  t.dispatcher->advance_clock(ui::Delay{});
  t.dispatcher->run_until_parked();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "corvelin-app: quitting after 0 s\n");
  EXPECT_TRUE(t.app->has_quit());
}

}  // namespace
}  // namespace corvelin::app::editor
