/*
 * Presses the close button through a counting hide callback, twice with a living editor and once
 * after its release, checking the answer, the log line and the count.
 */
#include "app/editor/close_button.h"

#include <gtest/gtest.h>

#include "app/editor/testing/headless_editor.h"

namespace corvelin::app::editor {
namespace {

TEST(EditorCloseButton, HidesTheWindowAndKeepsItOpen) {
  testing::HeadlessEditor h;
  h.start();
  int hidden = 0;
  const auto hide = [&] { ++hidden; };
  for (int press = 1; press <= 2; ++press) {  // every press says so and hides again
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(close_button_pressed(h.weak(), hide));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "corvelin-app: the window's close button: hidden, the app stays running\n");
    EXPECT_EQ(hidden, press);
  }
  EXPECT_TRUE(h.with([](Editor& e) { return e.hidden_by_close; }));

  // Taken before the release, so that the handle outlives its editor.
  const auto weak = h.weak();
  h.release();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(close_button_pressed(weak, hide));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Two presses with the editor and one without it.
  EXPECT_EQ(hidden, 3);
}

}  // namespace
}  // namespace corvelin::app::editor
