/*
 * Checks the search for the built-in fonts folder, the settings of sized faces, the one-time
 * registration of preset fonts and the fallback order of the title and mono faces. The folder
 * tests build a scratch tree and call folder_for() with explicit inputs, so they don't touch the
 * value folder() keeps for the process. The fallback tests pass in lookups that record the names
 * they are asked for. Tests that reach fontconfig switch to the test configuration first.
 */
#include "media/text/card_fonts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "media/text/fonts/font_files.h"
#include "media/text/fonts/font_lookup.h"
#include "media/text/testing/test_font_config.h"

namespace corvelin::text {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWght = 0x77676874, kOpsz = 0x6F70737A, kWdth = 0x77647468;

// Gives each test an empty tree to search, with an executable path and a bundle path pointing into
// it.
class CardFontsFolder : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's tree; the
    // removal that follows clears leftovers of an earlier run with the same id.
    root_ = fs::temp_directory_path() / ("corvelin-card-fonts-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // The content is no real font, which is enough because the search looks only at whether
  // something is there.
  void put_anton(const fs::path& fonts) {
    fs::create_directories(fonts);
    std::ofstream(fonts / "Anton-Regular.ttf") << "any bytes";
  }
  // Neither the executable nor "Engine.bundle" is ever created: the search works from the paths
  // alone, and of the bundle path only the parent folder, "shared", counts.
  std::optional<fs::path> search(const std::optional<std::string>& override_text = std::nullopt) const {
    return card_fonts::folder_for(root_ / "app/MacOS/corvelin", root_ / "shared/Engine.bundle", override_text);
  }

  fs::path root_;
};

TEST_F(CardFontsFolder, TwelvePlacesInOrder) {
  std::vector<fs::path> places;
  // Three bases, two bundle places in each and two fonts folders in each bundle give the 12
  // places, listed from highest to lowest priority.
  for (const auto& base : {root_ / "app/Resources", root_ / "app/MacOS", root_ / "shared"})
    for (const auto& bundle :
         {base / "Engine_ZevedoVurudi.bundle", base / "Contents/Resources/Engine_ZevedoVurudi.bundle"})
      for (const auto& fonts : {bundle / "Fonts", bundle / "Contents/Resources/Fonts"}) places.push_back(fonts);
  ASSERT_EQ(places.size(), 12u);
  // Filled from the last place to the first: each time the place just filled is the first hit.
  for (auto it = places.rbegin(); it != places.rend(); ++it) {
    // Places filled in earlier rounds stay filled, so a hit on this one also proves that it comes
    // before all of them.
    put_anton(*it);
    EXPECT_EQ(search(), *it) << *it;
  }
  // Found through "../Resources", and returned without the "..".
  EXPECT_EQ(search()->string().find(".."), std::string::npos);
}

TEST_F(CardFontsFolder, TheOverrideIsALastResort) {
  const auto own = root_ / "own";
  put_anton(own);
  // The "." in the middle would vanish if the path were standardised, so it shows that the
  // override comes back as written.
  const auto override_text = (root_ / "." / "own").string();
  EXPECT_EQ(search(override_text), fs::path(override_text)) << "unchanged, not standardised";
  EXPECT_FALSE(search(std::string())) << "empty counts as unset";
  EXPECT_FALSE(search((root_ / "nothing").string()));

  // The same folder is tried twice: first with another font only, when the override still wins,
  // then with something at the marker's name, when it beats the override.
  const auto built_in = root_ / "app/MacOS/Engine_ZevedoVurudi.bundle/Fonts";
  fs::create_directories(built_in);
  std::ofstream(built_in / "InstrumentSans-Variable.ttf") << "x";
  EXPECT_EQ(search(override_text), fs::path(override_text)) << "a folder without Anton does not qualify";
  // A folder in place of the font file is enough to qualify.
  fs::create_directories(built_in / "Anton-Regular.ttf");  // any kind of file
  EXPECT_EQ(search(override_text), built_in);
}

// With no executable the bundle path is the only source of bases, and with no inputs at all there
// is nothing to search.
TEST_F(CardFontsFolder, BundlePathAloneAndNoInputs) {
  put_anton(root_ / "shared/Engine_ZevedoVurudi.bundle/Fonts");
  EXPECT_EQ(card_fonts::folder_for(std::nullopt, root_ / "shared/Engine.bundle", std::nullopt),
            root_ / "shared/Engine_ZevedoVurudi.bundle/Fonts");
  EXPECT_FALSE(card_fonts::folder_for(std::nullopt, std::nullopt, std::nullopt));
}

TEST(CardFonts, VariableSetsTheWeightLastAndKeepsAFollowingOpticalSize) {
  Font font;
  font.size = 12;
  struct Case {
    const char* what;
    std::vector<VariationSetting> settings, expected;
  };
  // All start at size 12 and ask for weight 700 at size 30. An optical size of 12.0005 is within
  // 0.001 of 12 and becomes 30; 14 is not and stays. Two earlier weights collapse into one.
  const Case cases[] = {
      {"no settings", {}, {{kWght, 700}}},
      {"weight replaced and moved last", {{kWght, 400}, {kWdth, 90}}, {{kWdth, 90}, {kWght, 700}}},
      {"optical size that followed", {{kOpsz, 12.0005f}, {kWght, 400}, {kWght, 500}}, {{kOpsz, 30}, {kWght, 700}}},
      {"optical size set apart from the size", {{kOpsz, 14}}, {{kOpsz, 14}, {kWght, 700}}},
  };
  for (const auto& c : cases) {
    font.settings = c.settings;
    const auto copy = card_fonts::variable(font, 700, 30);
    EXPECT_EQ(copy.settings, c.expected) << c.what;
    EXPECT_EQ(copy.size, 30);
  }
}

TEST(CardFonts, PresetFontsRegisterOnceUnderConcurrentFirstCalls) {
  test_fonts::use_test_font_config();
  // One slot for each thread, sized before any thread starts, so the writes never share an element
  // or move the vector.
  std::vector<const std::vector<fs::path>*> seen(8);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop variable changes while the threads run.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &card_fonts::preset_fonts(); });
  for (auto& t : threads) t.join();
  // Equal addresses mean that every thread was given the same kept list, not an equal copy.
  for (const auto* list : seen) EXPECT_EQ(list, seen.front());
  const auto& folder = card_fonts::folder();
  // The folder may or may not be found from where the test program runs, so both outcomes have
  // their expectations.
  if (folder) {
    EXPECT_EQ(*seen.front(), std::vector<fs::path>{*folder / "TiltWarp-Variable.ttf"});
    EXPECT_TRUE(card_fonts::anton());
    EXPECT_TRUE(card_fonts::instrument_sans());
    EXPECT_TRUE(card_fonts::jet_brains_mono());
    // The build made these from web fonts; each must be the family the cards and presets are drawn in.
    const std::pair<const char*, const char*> families[] = {{"Anton-Regular.ttf", "Anton"},
                                                            {"InstrumentSans-Variable.ttf", "Instrument Sans"},
                                                            {"JetBrainsMono-Variable.ttf", "JetBrains Mono"},
                                                            {"TiltWarp-Variable.ttf", "Tilt Warp"}};
    for (const auto& [file, family] : families) {
      const auto found = families_in_file(*folder / file);
      ASSERT_FALSE(found.empty()) << file;
      // Position 0 means the family found starts with the expected name, so a longer name such as
      // one with a style added passes too.
      EXPECT_EQ(found.front().rfind(family, 0), 0u) << file << " holds " << found.front();
    }
    const auto preset = platform::installed_font("Tilt Warp", 24, 400);
    ASSERT_TRUE(preset) << "the registered preset face is found by its family";
    EXPECT_EQ(preset->postscript_name, "TiltWarp-Regular");
  } else {
    EXPECT_TRUE(seen.front()->empty());
    EXPECT_FALSE(card_fonts::anton());
  }
}

// Without the built-in faces: the names asked for, in order, and the system's faces at the end.
TEST(CardFontsFallBacks, TitleAndMono) {
  test_fonts::use_test_font_config();
  std::vector<std::string> asked;
  // Finds nothing and notes each name, which drives title() and mono() through their whole list to
  // the system face.
  const card_fonts::NamedFace none = [&](std::string_view name, double) -> std::optional<Font> {
    asked.emplace_back(name);
    return std::nullopt;
  };
  const auto title = card_fonts::title(std::nullopt, 20, none);
  EXPECT_EQ(asked, (std::vector<std::string>{"Impact", "HelveticaNeue-CondensedBlack"}));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->postscript_name, "DejaVuSans-Bold") << "the system face at weight 900";

  struct Case {
    double weight;
    std::vector<std::string> names;
  };
  // Both sides of the boundary at 600, where the pair of names changes.
  for (const auto& c : {Case{600, {"SFMono-Bold", "Menlo-Bold"}}, Case{599.9, {"SFMono-Medium", "Menlo-Regular"}}}) {
    asked.clear();
    const auto mono = card_fonts::mono(std::nullopt, 20, c.weight, none);
    EXPECT_EQ(asked, c.names) << c.weight;
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->postscript_name, "DejaVuSansMono") << c.weight;
    EXPECT_EQ(mono->size, 20);
  }

  // The first name found wins.
  const auto sans = Font::from_data(test_fonts::dejavu_sans(), std::nullopt, {}, 12);
  asked.clear();
  // Refuses the first name and answers the second, so the recorded list shows that the search goes
  // on after a miss and stops at a hit.
  const card_fonts::NamedFace second = [&](std::string_view name, double size) -> std::optional<Font> {
    asked.emplace_back(name);
    if (asked.size() < 2) return std::nullopt;
    auto font = *sans;
    font.size = size;
    return font;
  };
  EXPECT_EQ(card_fonts::mono(std::nullopt, 30, 700, second)->size, 30);
  EXPECT_EQ(asked, (std::vector<std::string>{"SFMono-Bold", "Menlo-Bold"}));

  // A loaded face is taken at the size; the title face gets no weight setting, the mono face its weight.
  asked.clear();
  // The recording lookup is passed here too; an empty list afterwards proves that a loaded face
  // stops any search by name.
  const auto loaded = card_fonts::title(sans, 40, none);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(loaded->size, 40);
  EXPECT_TRUE(loaded->settings.empty());
  const auto mono = card_fonts::mono(sans, 40, 500, none);
  ASSERT_EQ(mono->settings.size(), 1u);
  // The loaded face began without settings, so the weight is the only one expected; 40 lies
  // outside the settings, in the face's size.
  EXPECT_EQ(mono->settings[0], (VariationSetting{kWght, 500}));
}

}  // namespace
}  // namespace corvelin::text
