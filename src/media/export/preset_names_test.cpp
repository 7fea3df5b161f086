/*
 * Checks the slug on its own, then a table of typed names against the display names they should
 * find, and last that a whole preset is returned.
 */
#include "media/export/preset_names.h"

#include <gtest/gtest.h>

namespace corvelin::render {
namespace {

TEST(PresetNames, FindsByTypedName) {
  // Spaces, the colon, the dash and the exclamation mark drop out, while "Ä" is lower-cased and
  // stays, being a letter.
  EXPECT_EQ(preset_names::slug("Short 9:16 — Ärger!"), "short916ärger");
  // Order matters for several rows: "d" and "delivery" begin both delivery presets and get the
  // earlier one, and "" and "--" both have an empty slug, which begins every name. "4k" stands
  // inside a display name but not at its start, so none is expected.
  const std::vector<std::pair<std::string, std::optional<std::string_view>>> cases{{"delivery", "Delivery 1080p"},
                                                                                   {"d", "Delivery 1080p"},
                                                                                   {"delivery4k", "Delivery 4K"},
                                                                                   {"pro", "ProRes master"},
                                                                                   {"Short 9:16", "Short 9:16"},
                                                                                   {"4k", std::nullopt},
                                                                                   {"YouTube 4K", "Delivery 4K"},
                                                                                   {"youtube-1080", "Delivery 1080p"},
                                                                                   {"YouTube1080p", "Delivery 1080p"},
                                                                                   {"review", "Review 720p"},
                                                                                   {"", "Delivery 1080p"},
                                                                                   {"--", "Delivery 1080p"},
                                                                                   {"prores master", "ProRes master"}};
  for (const auto& [name, display] : cases) {
    const std::optional<ExportPreset> found = preset_names::find(name);
    // The view points into found, which lives until the end of the pass; the typed name is printed
    // to tell which row failed.
    EXPECT_EQ(found ? std::optional<std::string_view>(found->name) : std::nullopt, display) << name;
  }
  // The whole preset comes back, not only its name.
  EXPECT_EQ(preset_names::find("review"), ExportPreset::review());
}

}  // namespace
}  // namespace corvelin::render
