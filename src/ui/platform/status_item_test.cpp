/*
 * Tests a fake status item that shows a menu, passes the tag of a pressed row to a handler and
 * counts menu builds, then checks what installing an item gives without a status area.
 * `ready_menu` gives the same seven rows each time, so two menus can differ in the title alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/platform/status_item.h"

namespace corvelin::ui {
namespace {

// The last row's title has a NUL inside, so its length of 20 is spelled out; a bare literal would
// end there.
StatusMenu ready_menu(std::string title = "") {
  return {{StatusRow{"Recording Room", true, 1}, StatusRow{"Editing Room", true, 2}, StatusSeparator{},
           StatusRow{"Record", true, 3}, StatusRow{"Play Devovoru", false, 5}, StatusSeparator{},
           StatusRow{std::string("Quit Nimb\0rello & Co", 20), true, 7}},
          std::move(title)};
}

TEST(StatusItem, TheFakeHoldsPressesAndReadsBackItsRows) {
  std::vector<int> pressed;
  FakeStatusItem item([&](int tag) { pressed.push_back(tag); });
  item.show(ready_menu());
  // The disabled row gets a star, the NUL is dropped and the ampersand is doubled.
  EXPECT_EQ(item.read_back(), "Recording Room|Editing Room|-|Record|Play Devovoru*|-|Quit Nimbrello && Co");

  EXPECT_TRUE(item.press(3));
  EXPECT_TRUE(item.press(7));
  EXPECT_FALSE(item.press(5));  // disabled
  EXPECT_FALSE(item.press(4));  // no such row
  EXPECT_EQ(pressed, (std::vector<int>{3, 7}));
}

TEST(StatusItem, AMenuIsBuiltOnlyWhenItChanges) {
  FakeStatusItem item(nullptr);
  item.show(ready_menu());
  item.show(ready_menu());
  EXPECT_EQ(item.builds(), 1u);
  item.show(ready_menu("0:59"));  // only the clock moved on
  item.show(ready_menu("1:00"));
  // One build for the two equal menus, one for each new title.
  EXPECT_EQ(item.builds(), 3u);
}

TEST(StatusItem, WithoutAStatusAreaThereIsNone) {
  // The offscreen platform, like GNOME without an extension, has no status area.
  const auto installed = install_status_item({}, "Nimbrello", [](int) {});
  ASSERT_FALSE(installed);
  EXPECT_FALSE(installed.error().empty());
}

}  // namespace
}  // namespace corvelin::ui
