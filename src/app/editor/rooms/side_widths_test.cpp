#include "app/editor/rooms/side_widths.h"

#include <gtest/gtest.h>

#include <chrono>

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;
using library_tabs::Tab;

TEST(LibraryShellWidth, AFoldStartedMidwayStartsFromTheWidthShown) {
  const library_view::Instant t0 = library_view::Instant{} + 100s;
  library_view::LibraryUi ui = library_view::LibraryUi::create(false, Tab::Media, 400.0);
  EXPECT_FLOAT_EQ(library_width_now(ui, t0, false), 400);
  (void)ui.click(Tab::Media, library_width_now(ui, t0, false), t0, false);  // folds from 400
  const float halfway = library_width_now(ui, t0 + 160ms, false);
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, 400);
  EXPECT_EQ(ui.click(Tab::Media, halfway, t0 + 160ms, false), library_view::RailClick::Opened);
  EXPECT_FLOAT_EQ(library_width_now(ui, t0 + 160ms, false), halfway);
  EXPECT_FLOAT_EQ(library_width_now(ui, t0 + 1s, false), 400);
  // Under reduced motion the width is the target at once.
  (void)ui.click(Tab::Media, library_width_now(ui, t0 + 2s, true), t0 + 2s, true);
  EXPECT_EQ(library_width_now(ui, t0 + 2s, true), 0);
}

}  // namespace
}  // namespace corvelin::app::editor
