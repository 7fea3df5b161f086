/*
 * Checks the two pure helpers behind the Editing and Export controls, the delay's wording and the
 * step from one preset to the next, without building an editor or a window.
 */
#include "app/editor/settings/controls_editing_export.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace corvelin::app::editor {
namespace {

// The cases cover rounding to a whole millisecond (0.0104 s is 10.4, shown as 10), a small
// negative that must not print as "-0", and a NaN. 0.7 s shows that the words aren't clamped to
// the stepper's 500 ms limit.
TEST(EditingExportControls, DelayWords) {
  for (const auto& [seconds, words] :
       std::vector<std::pair<double, std::string>>{{0, "0 ms"},
                                                   {0.49, "490 ms"},
                                                   {-0.5, "-500 ms"},
                                                   {0.7, "700 ms"},
                                                   {0.0104, "10 ms"},
                                                   {-0.0004, "0 ms"},
                                                   {std::numeric_limits<double>::quiet_NaN(), "0 ms"}}) {
    EXPECT_EQ(delay_words(seconds), words) << seconds;
  }
}

// "own" is last in the list, so stepping from it tests the wrap, while "gone" and no choice test
// the fallback to the first.
TEST(EditingExportControls, StartOnMovesToTheNextPresetAndWraps) {
  std::vector<exporting::ExportPreset> presets(3);
  presets[0].id = "builtin.a";
  presets[1].id = "builtin.b";
  presets[2].id = "own";
  EXPECT_EQ(next_preset(presets, std::string("builtin.a")), "builtin.b");
  EXPECT_EQ(next_preset(presets, std::string("own")), "builtin.a");
  EXPECT_EQ(next_preset(presets, std::string("gone")), "builtin.a");
  EXPECT_EQ(next_preset(presets, std::nullopt), "builtin.a");
  EXPECT_EQ(next_preset({}, std::string("own")), std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::editor
