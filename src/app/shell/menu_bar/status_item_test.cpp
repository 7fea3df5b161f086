/*
 * Checks the conversion from model to toolkit menu, the press path back to the action queue, and
 * the drawn icon's header, with the toolkit's fake item in place of a desktop.
 */
#include "app/shell/menu_bar/status_item.h"

#include <gtest/gtest.h>

#include <string>

namespace corvelin::app::menu_bar {
namespace {

TEST(MenuBarStatusItem, RowsCarryTheirTagsAndPressesReachTheQueue) {
  ui::FakeStatusItem item([](int row_tag) {
    if (const auto action = from_tag(row_tag)) push(*action);
  });
  Model model = Model::make({RecordPhase::ready, 0, false, false, std::nullopt, false});
  // The literal is split because "\07" would be read as one octal escape, and the length is given
  // because the text would otherwise end at the NUL.
  model.title = std::string(
      "4:0\0"
      "7",
      5);
  const ui::StatusMenu menu = status_menu(model);
  EXPECT_EQ(menu.title, "4:07") << "no NUL reaches the desktop";
  item.show(menu);
  item.show(status_menu(model));
  EXPECT_EQ(item.builds(), 1u) << "the same model shown twice is built once";
  EXPECT_EQ(item.read_back(),
            "Recording Room|Editing Room|-|Record|Play Devovoru*|-|Check for Updates\u2026*|-|"
            "Quit Nimbrello");

  (void)take();
  EXPECT_FALSE(item.press(tag(Action::updates))) << "a disabled row";
  EXPECT_FALSE(item.press(tag(Action::take_panel))) << "a row the menu doesn't have";
  EXPECT_TRUE(item.press(tag(Action::editing_room)));
  // Exactly one action also shows that the two refused presses queued nothing.
  EXPECT_EQ(take(), std::vector<Action>{Action::editing_room});
}

TEST(MenuBarStatusItem, TheIconIsA36PixelPng) {
  const std::string png = icon_png();
  // Stops the test here if the data is too short, since the reads below reach byte 23.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  const auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  // A PNG has its width at byte 16 and its height at byte 20, both big-endian.
  EXPECT_EQ(be32(16), 36u);
  EXPECT_EQ(be32(20), 36u);
}

}  // namespace
}  // namespace corvelin::app::menu_bar
