/*
 * Checks the preset table from both ends: one test walks the preset enum's word table and looks
 * each value up, the other spot-checks titles and the independence of returned copies. Because the
 * walk is driven by the word table, a preset added there is looked up without touching the loop.
 */
#include "format/edit/edit_layout_catalog.h"

#include <gtest/gtest.h>

namespace corvelin::format {
namespace {

TEST(EditLayoutCatalog, EveryIdFindsItsOwnRow) {
  int per_group[5] = {};
  for (const auto& entry : EnumWords<EditLayoutPresetID>::words) {
    const EditLayoutPreset p = EditLayoutCatalog::descriptor(entry.value);
    EXPECT_EQ(p.id, entry.value) << entry.word;
    // These must be ASSERT, not EXPECT: a group outside 0..4 has to stop the test before it
    // indexes past per_group.
    ASSERT_GE(p.group, 0);
    ASSERT_LE(p.group, 4);
    ++per_group[p.group];
    const std::vector<EditLayoutSource> expected =
        p.group == 3   ? std::vector{EditLayoutSource::camera}
        : p.group == 4 ? std::vector{EditLayoutSource::screen}
                       : std::vector{EditLayoutSource::screen, EditLayoutSource::camera};
    EXPECT_EQ(p.sources, expected) << entry.word;
  }
  // Groups 0 to 2 expect the same two sources, so only these counts notice a preset moved between
  // them.
  EXPECT_EQ((std::vector<int>(per_group, per_group + 5)), (std::vector<int>{4, 3, 7, 3, 3}));
}

TEST(EditLayoutCatalog, RowsCarryTheirTitles) {
  struct Case {
    EditLayoutPresetID id;
    const char* title;
  };
  const Case cases[] = {
      {EditLayoutPresetID::splitR, "Split right"},
      {EditLayoutPresetID::equalR, "Equal split"},
      {EditLayoutPresetID::stack, "Stacked"},
      {EditLayoutPresetID::presentFull, "Presenter full"},
      {EditLayoutPresetID::bubbleBC, "Bottom center"},
      {EditLayoutPresetID::bubblePill, "Portrait inset"},
      {EditLayoutPresetID::bubbleSquare, "Rounded inset"},
      {EditLayoutPresetID::cameraCard, "Camera card"},
      {EditLayoutPresetID::screenFull, "Full screen"},
      {EditLayoutPresetID::screenWide, "Wide margin"},
  };
  for (const Case& c : cases) EXPECT_EQ(EditLayoutCatalog::descriptor(c.id).title, c.title);

  // Each call hands out its own copy.
  EditLayoutPreset mine = EditLayoutCatalog::descriptor(EditLayoutPresetID::stack);
  // Had this cleared a shared row, the next lookup would see 0 sources.
  mine.sources.clear();
  EXPECT_EQ(EditLayoutCatalog::descriptor(EditLayoutPresetID::stack).sources.size(), 2u);
}

}  // namespace
}  // namespace corvelin::format
