/*
 * Compares whole LevelFace and DestinationChoice values with the expected ones through their
 * defaulted equality, so a change to any text or flag fails here. The destination cases cover the
 * four combinations of an open or missing project with the flag set or clear. Both tests are
 * tables, and a failure prints the level's or the case's name.
 */
#include "app/record/room_levels.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvelin::app::record {
namespace {

TEST(RoomLevels, EachLevelHasItsIconLabelAndTooltip) {
  // These texts repeat the ones in level_face on purpose: rewording a button means editing both
  // places.
  const std::pair<ControlLevel, LevelFace> faces[] = {
      {ControlLevel::essentials, {"icons/level-essentials.svg", "Essentials", "Just the essentials"}},
      {ControlLevel::console, {"icons/level-console.svg", "Console", "Inputs and script beside the stage"}},
      {ControlLevel::full, {"icons/level-full.svg", "Full control", "Every prompter control"}},
  };
  for (const auto& [level, face] : faces) EXPECT_EQ(level_face(level), face) << level_name(level);
}

TEST(RoomLevels, TheDestinationWithAndWithoutAProject) {
  const std::string folder = "~/Videos/Corvelin";
  // Has to hold the same folder as the line above, since the second row's detail is built from the
  // folder passed in.
  const std::string made = "made when you press Record, in ~/Videos/Corvelin";
  struct Case {
    const char* name;
    std::optional<std::string> project;
    bool into_new;
    DestinationChoice shown;
  };
  // In each row the three bools read ticked, enabled, into_new. The last one is fixed per row,
  // false for the first and true for the second, whatever the case.
  const Case cases[] = {
      {"open, into it",
       "Talk",
       false,
       {"Into this project",
        {{{"rec-dest-into", "Into this project", "Talk", true, true, false},
          {"rec-dest-new", "Into a new project", made, false, true, true}}}}},
      {"open, a new project each take",
       "Talk",
       true,
       {"Into a new project",
        {{{"rec-dest-into", "Into this project", "Talk", false, true, false},
          {"rec-dest-new", "Into a new project", made, true, true, true}}}}},
      // With nothing open the flag does not matter: the first row is offered disabled.
      {"nothing open",
       std::nullopt,
       false,
       {"Into a new project",
        {{{"rec-dest-into", "Into this project", "no project open", false, false, false},
          {"rec-dest-new", "Into a new project", made, true, true, true}}}}},
      {"nothing open, flag set",
       std::nullopt,
       true,
       {"Into a new project",
        {{{"rec-dest-into", "Into this project", "no project open", false, false, false},
          {"rec-dest-new", "Into a new project", made, true, true, true}}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(destination_choice(c.project, c.into_new, folder), c.shown) << c.name;
}

}  // namespace
}  // namespace corvelin::app::record
