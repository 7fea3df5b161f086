/*
 * Exercises the opener rule and the level change on a default room, which starts at essentials
 * with no dropdown open. The tests look at the return value and also at the fields a call must
 * leave alone, such as the counters after a refusal. Time is passed in as a fixed point, so no
 * test depends on the real clock.
 */
#include "app/record/room_ui.h"

#include <chrono>

#include <gtest/gtest.h>

namespace corvelin::app::record {
namespace {

using namespace std::chrono_literals;

TEST(RoomUi, OneOpenerRuleForEveryDropdown) {
  RecRoomUi room;
  room.windows_open = true;
  EXPECT_TRUE(toggle_menu(room, knob_menu(Knob::camera)));
  EXPECT_EQ(room.menu, RecMenu::camera);
  EXPECT_FALSE(room.windows_open);  // every dropdown opens with the window list folded
  // Set again because the opening above cleared it; this shows that switching between two
  // dropdowns folds the list too.
  room.windows_open = true;
  EXPECT_TRUE(toggle_menu(room, knob_menu(Knob::mic)));  // opening the Mic dropdown closes the Camera one
  EXPECT_EQ(room.menu, RecMenu::mic);
  EXPECT_FALSE(room.windows_open);
  // The same opener a second time closes its menu, and the call reports false.
  EXPECT_FALSE(toggle_menu(room, RecMenu::mic));
  EXPECT_FALSE(room.menu);
  // Camera and mic count as two openings; the closing click adds none. Kit and destination below
  // bring the count to 4.
  EXPECT_EQ(room.menu_opens, 2u);
  toggle_menu(room, RecMenu::kit);
  toggle_menu(room, RecMenu::destination);
  EXPECT_EQ(room.menu, RecMenu::destination);
  EXPECT_EQ(room.menu_opens, 4u);
}

TEST(RoomUi, MenuNames) {
  // Going through knob_menu for the five knobs also proves that the cast between the two enums
  // lines up.
  const std::pair<RecMenu, std::string_view> cases[] = {{knob_menu(Knob::screen), "screen"},
                                                        {knob_menu(Knob::camera), "camera"},
                                                        {knob_menu(Knob::mic), "mic"},
                                                        {knob_menu(Knob::script), "script"},
                                                        {knob_menu(Knob::prompter), "prompter"},
                                                        {RecMenu::destination, "destination"},
                                                        {RecMenu::kit, "kit"}};
  for (const auto& [menu, name] : cases) EXPECT_EQ(rec_menu_name(menu), name);
}

TEST(RoomUi, LevelChangesSlideAndCloseTheDropdownButNotWhileBusy) {
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  RecRoomUi room;
  // An open dropdown is needed first, to show that a refused change keeps it and an accepted one
  // closes it.
  toggle_menu(room, RecMenu::script);
  EXPECT_FALSE(set_level(room, ControlLevel::console, false, t0));  // a take counts down or rolls
  EXPECT_EQ(room.level, ControlLevel::essentials);
  EXPECT_EQ(room.slides, 0u);
  EXPECT_EQ(room.menu, RecMenu::script);
  EXPECT_FALSE(set_level(room, ControlLevel::essentials, true, t0));  // already shown
  EXPECT_EQ(room.slides, 0u);

  EXPECT_TRUE(set_level(room, ControlLevel::console, true, t0));
  EXPECT_EQ(room.level, ControlLevel::console);
  ASSERT_TRUE(room.slide);
  // The slide keeps the level that was left, while room.level already holds the new one.
  EXPECT_EQ(room.slide->from, ControlLevel::essentials);
  EXPECT_EQ(room.slide->started, t0);
  EXPECT_EQ(room.slides, 1u);
  EXPECT_FALSE(room.menu);
  EXPECT_EQ(level_name(room.level), "console");
  EXPECT_FLOAT_EQ(inputs_rack_width(ControlLevel::full), 300);
  EXPECT_FLOAT_EQ(script_rack_width(ControlLevel::full), 360);
}

}  // namespace
}  // namespace corvelin::app::record
