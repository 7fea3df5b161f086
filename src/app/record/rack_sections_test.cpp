/*
 * Checks that sections flip from their default and back, and that the room's titles outlive the
 * text they were passed in.
 */
#include "app/record/rack_sections.h"

#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace corvelin::app::record {
namespace {

TEST(RackSections, AHeaderClickFlipsItsSectionFromItsDefaultAndBack) {
  RecRoomUi room;
  struct Case {
    const char* title;
    bool by_default;
  };
  // One section is open by default and one folded, so the flip is tried in both directions.
  for (const Case& c : {Case{"Text", true}, Case{"Guides", false}}) {
    EXPECT_EQ(section_open(room, c.title, c.by_default), c.by_default) << c.title;
    flip_section(room, c.title);
    EXPECT_EQ(section_open(room, c.title, c.by_default), !c.by_default) << c.title;
  }
  flip_section(room, "Text");
  EXPECT_TRUE(section_open(room, "Text", true));
  // The second flip of "Text" removed its title, leaving only the section that still differs from
  // its default.
  EXPECT_EQ(room.toggled_sections, (std::set<std::string_view>{"Guides"}));
}

TEST(RackSections, ATitleMadeForOneFrameOutlivesItInTheRoom) {
  RecRoomUi room;
  {
    std::string passing = "Behind the script";
    flip_section(room, passing);
    passing.assign(passing.size(), 'x');  // the frame's text is overwritten and then gone
  }
  EXPECT_TRUE(section_open(room, "Behind the script", false));
  ASSERT_EQ(room.toggled_sections.size(), 1u);
  EXPECT_EQ(*room.toggled_sections.begin(), "Behind the script");
}

}  // namespace
}  // namespace corvelin::app::record
