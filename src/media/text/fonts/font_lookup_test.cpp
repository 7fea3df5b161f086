/*
 * Checks the lookups against a small test configuration of DejaVu faces, and the conversion of a
 * match against a variable face built in memory. The tests that look faces up in the running
 * process call `use_test_font_config` first, since fontconfig reads its configuration once per
 * process. The test that needs another configuration runs its lookup in a child process.
 * Registrations are shared by the whole process, so the test that adds files withdraws them again.
 * The conversion tests skip the lookup and hand `convert` a match written by hand.
 */
#include "media/text/fonts/font_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "media/text/fonts/font_files.h"
#include "media/text/testing/test_font_config.h"
#include "media/text/testing/test_sfnt.h"

namespace corvelin::text::platform {
namespace {

constexpr std::uint32_t kLookupWght = 0x77676874, kLookupOpsz = 0x6F70737A, kSlnt = 0x736C6E74;

TEST(FontLookup, TraitsFollowTheWeightScale) {
  struct Case {
    double weight, trait;
  };
  // Weights outside 100 to 900 take the end values, and a NaN weight takes the lowest. 250 and 650
  // lie between named weights, so they check the interpolation, while 400 must give 0.
  for (const auto c : {Case{50, -0.8}, Case{100, -0.8}, Case{250, -0.5}, Case{400, 0}, Case{650, 0.35}, Case{900, 0.62},
                       Case{1000, 0.62}, Case{std::nan(""), -0.8}})
    EXPECT_NEAR(traits(c.weight), c.trait, 1e-12) << c.weight;
}

TEST(FontLookup, InstalledFacesByFamilyPostScriptAndFullName) {
  test_fonts::use_test_font_config();
  struct Case {
    const char* name;
    double weight;
    const char* postscript_name;  // null: nothing found
  };
  // A bold face is reached by family plus weight 700, or by its own name even though 400 is asked
  // for: a name that picks one face outranks the weight.
  const Case cases[] = {
      {"DejaVu Sans", 400, "DejaVuSans"},
      {"dejavu sans", 700, "DejaVuSans-Bold"},
      {"DejaVuSans-Bold", 400, "DejaVuSans-Bold"},
      {"DejaVu Sans Bold", 400, "DejaVuSans-Bold"},  // the full name, through the second step
      {"dejavu sans bold", 400, "DejaVuSans-Bold"},
      {"Helvetica", 400, nullptr},  // fontconfig offers a substitute; it is refused
      {"", 400, nullptr},
      {"DejaVu Sans", std::nan(""), "DejaVuSans"},
  };
  for (const auto& c : cases) {
    const auto font = installed_font(c.name, 14, c.weight);
    // A null expectation means the lookup must give nothing, so the row ends here before `font` is
    // dereferenced.
    if (!c.postscript_name) {
      EXPECT_FALSE(font) << c.name;
      continue;
    }
    ASSERT_TRUE(font) << c.name;
    EXPECT_EQ(font->postscript_name, c.postscript_name) << c.name;
    EXPECT_EQ(font->family, "DejaVu Sans");
    EXPECT_EQ(font->size, 14);
    EXPECT_TRUE(font->settings.empty()) << "a face without axes";
  }
  // 700 - 300 is 400, so both calls resolve to the same regular face and differ only in size. The
  // comparison is of the `data` pointers, not of the bytes.
  EXPECT_EQ(installed_font("DejaVu Sans", 20, 400)->data, installed_font("DejaVu Sans", 9, 700 - 300)->data)
      << "one buffer for every size";
}

TEST(FontLookup, NamedIsExactAndSystemFacesAreTheGenericFamilies) {
  test_fonts::use_test_font_config();
  ASSERT_TRUE(named("DejaVuSans-Bold", 12));
  EXPECT_EQ(named("DejaVuSans-Bold", 12)->full_name, "DejaVu Sans Bold");
  // Only the letter case differs from the name found above, which is enough for `named` to refuse
  // it, while `installed_font` would ignore the case.
  EXPECT_FALSE(named("dejavusans-bold", 12));
  EXPECT_FALSE(named("DejaVuSans-Black", 12));
  ASSERT_TRUE(system_font(12, 700));
  EXPECT_EQ(system_font(12, 700)->postscript_name, "DejaVuSans-Bold");
  ASSERT_TRUE(system_mono_font(12, 400));
  EXPECT_EQ(system_mono_font(12, 400)->postscript_name, "DejaVuSansMono");
}

// fontconfig's configuration is read once per process, so a configuration whose "monospace" is proportional
// is tried in a child process of its own.
TEST(FontLookup, MonospacedFaceMustBeMonospaced) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, not a fork that has read a configuration
  // The process id keeps the folders apart: the child runs this test again from its start and so
  // builds a folder of its own.
  const auto folder = std::filesystem::temp_directory_path() / ("corvelin-mono-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  const auto file = test_fonts::write_font_config(folder, {"DejaVuSans.ttf"}, "DejaVu Sans", "DejaVu Sans");
  // The variable must be set before the child's first lookup, because that is when the
  // configuration is read. Exit code 0 stands for "no monospaced face found", so a face wrongly
  // accepted ends the child with 1 and fails the test.
  EXPECT_EXIT(
      {
        ::setenv("FONTCONFIG_FILE", file.c_str(), 1);
        const bool found = system_mono_font(12, 400).has_value();
        // The child re-ran this test to here with a folder of its own, which _Exit would leave behind.
        std::filesystem::remove_all(folder);
        std::_Exit(found ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
  std::filesystem::remove_all(folder);
}

// The serif files lie in the folder of the test configuration but are not found until registered.
// The first expectation therefore also relies on no earlier test having left them registered.
TEST(FontLookup, RegisteredFilesAreFoundUntilWithdrawn) {
  const auto& outside = test_fonts::use_test_font_config();
  const auto serif = outside / "DejaVuSerif.ttf", bold = outside / "DejaVuSerif-Bold.ttf";
  EXPECT_FALSE(installed_font("DejaVu Serif", 12, 400));
  EXPECT_TRUE(register_file(serif));
  EXPECT_TRUE(register_file(serif)) << "a second registration also succeeds";
  EXPECT_TRUE(register_file(bold));
  // With both files registered under one family, the weight alone decides between them.
  EXPECT_EQ(installed_font("DejaVu Serif", 12, 400)->postscript_name, "DejaVuSerif");
  EXPECT_EQ(installed_font("DejaVu Serif", 12, 700)->postscript_name, "DejaVuSerif-Bold");
  const auto families = available_families();
  EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Serif"), families.end());
  EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans Mono"), families.end());

  EXPECT_TRUE(unregister(bold));
  EXPECT_FALSE(unregister(bold));
  EXPECT_FALSE(named("DejaVuSerif-Bold", 12));
  EXPECT_TRUE(named("DejaVuSerif", 12)) << "the other registration stays";
  // The serif file was registered twice, yet one withdrawal is enough to make it disappear:
  // registrations are not counted.
  EXPECT_TRUE(unregister(serif));
  EXPECT_FALSE(installed_font("DejaVu Serif", 12, 400));

  // The name ends in .ttf but the content is no font, so the refusal must come from reading the
  // file and not from its extension.
  const auto not_a_font = outside / "notes.ttf";
  std::ofstream(not_a_font) << "not a font";
  EXPECT_FALSE(register_file(not_a_font));
  EXPECT_FALSE(register_file(outside / "missing.ttf"));
}

// Writes a variable face to a temporary file for each test, so `convert` can be checked against
// axes and instances with known values.
class Convert : public testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("corvelin-variable-" + std::to_string(::getpid()) + ".ttf");
    const std::vector<test_sfnt::NameRecord> names{{3, 1, 0x0409, 1, test_sfnt::utf16be(u"Varied")},
                                                   {3, 1, 0x0409, 6, test_sfnt::utf16be(u"Varied-Regular")}};
    // Each axis is given as lowest, default and highest value. The two named instances list their
    // values in the order of the axes, so the second is weight 700, slant -10 and optical size 32.
    const auto bytes = test_sfnt::face(
        {{"head", test_sfnt::head_table(1000)},
         {"name", test_sfnt::name_table(names)},
         {"fvar", test_sfnt::fvar_table({{"wght", 100, 400, 900}, {"slnt", -10, 0, 0}, {"opsz", 8, 14, 72}},
                                        {{300, 0, 10}, {700, -10, 32}})}});
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void TearDown() override {
    // The kept bytes are dropped along with the file, because a later test in this process writes
    // to the same path.
    forget_font_file(path_);
    std::filesystem::remove(path_);
  }
  std::filesystem::path path_;
};

TEST_F(Convert, VariationValuesOfAMatch) {
  struct Case {
    const char* what;
    std::uint32_t index;
    std::optional<double> weight;
    std::vector<VariationSetting> settings;
  };
  // The high 16 bits of the index pick the instance, counted from 1: 2 << 16 is the second
  // instance of face 0. Its own 700 and 32 win over the weight 650 and the size 24. Instance 9
  // does not exist, so only the optical size remains, taken from the size. The settings are
  // compared in order.
  const Case cases[] = {
      {"whole face: the weight, then the optical size", 0, 650, {{kLookupWght, 650}, {kLookupOpsz, 24}}},
      {"whole face: the weight clamped to the axis", 0, 1000, {{kLookupWght, 900}, {kLookupOpsz, 24}}},
      {"whole face, no weight asked for", 0, std::nullopt, {{kLookupOpsz, 24}}},
      {"second named instance: its values by tag, its own optical size",
       2 << 16,
       650,
       {{kLookupOpsz, 32}, {kSlnt, -10}, {kLookupWght, 700}}},
      {"an instance the face lacks", 9 << 16, std::nullopt, {{kLookupOpsz, 24}}},
  };
  for (const auto& c : cases) {
    // The family and full name differ from those in the file ("Varied"), which shows that the font
    // takes its names from the match.
    const auto font = convert({path_, c.index, "Fc Family", "Varied-Regular", "Fc Full", c.weight}, 24);
    ASSERT_TRUE(font) << c.what;
    EXPECT_EQ(font->settings, c.settings) << c.what;
    EXPECT_EQ(font->family, "Fc Family");
    EXPECT_EQ(font->full_name, "Fc Full");
    EXPECT_EQ(font->postscript_name, "Varied-Regular");
  }
  EXPECT_FALSE(convert({path_.string() + ".missing", 0, "", "", "", std::nullopt}, 12));
  // An empty match has an empty path, which must give nothing just as a missing file does.
  EXPECT_FALSE(convert({}, 12));
}

}  // namespace
}  // namespace corvelin::text::platform
