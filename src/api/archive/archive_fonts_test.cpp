/*
 * Checks the family names, the folder searches and the order of places in InstalledFonts::locate,
 * using small text files in place of real fonts. The fixture writes them into a temporary folder
 * of its own, faces_from_text reads a face from their first line, and InstalledBackend answers
 * from a map. The results therefore don't depend on the fonts installed on the machine.
 */
#include "api/archive/archive_fonts.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "api/seams/stand_ins.h"
#include "core/model/project.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Faces read from a file's first line: "PostScript|Family"; an empty file is no font.
FaceList faces_from_text(const fs::path& path) {
  // The first '|' splits the line: "Brand-Bold|Brand" is the PostScript name "Brand-Bold" and the
  // family "Brand".
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line) || line.find('|') == std::string::npos) return {};
  return {seams::FontFace{line.substr(0, line.find('|')), line.substr(line.find('|') + 1)}};
}

// Finds a family by its exact spelling, unlike the folder searches, and counts the calls so that a
// test can show none was made.
class InstalledBackend final : public seams::UnavailableRenderBackend {
 public:
  std::vector<fs::path> installed_font_files(const std::string& family) override {
    ++lookups;
    auto it = installed.find(family);
    return it == installed.end() ? std::vector<fs::path>{} : it->second;
  }
  std::vector<seams::FontFace> font_faces(const fs::path& file) override { return faces_from_text(file); }

  std::map<std::string, std::vector<fs::path>> installed;
  int lookups = 0;
};

class ArchiveFontsTest : public testing::Test {
 protected:
  // The process id and test name keep tests running at the same time apart. The folder is removed
  // first in case an earlier run with the same id left one behind.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-fonts-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void font(std::string_view relative, std::string_view faces) {
    fs::create_directories((dir_ / relative).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is on file before
    // a search reads it.
    std::ofstream(dir_ / relative) << faces;
  }
  // Gives paths relative to the test's folder, so the expected lists needn't name it.
  std::vector<std::string> under(std::string_view family, const fs::path& folder,
                                 const std::vector<std::string>& skip = {}) {
    std::vector<std::string> out;
    for (const fs::path& p : archive_fonts::files_under(family, folder, skip, faces_from_text))
      out.push_back(p.lexically_relative(dir_).string());
    return out;
  }

  fs::path dir_;
};

TEST_F(ArchiveFontsTest, SystemNamesInAnyCase) {
  for (const char* name :
       {"SF Pro Display", "sf pro", "SYSTEM-UI", "-Apple-System", "", "San Francisco", "Sans-Serif", "monospace"})
    EXPECT_TRUE(archive_fonts::is_system_name(name)) << name;
  // "SF Pro Rounded" begins with a system name but isn't one: the whole name has to match.
  for (const char* name : {"SF Pro Rounded", "Anton", "Tilt Warp"}) EXPECT_FALSE(archive_fonts::is_system_name(name));
}

TEST_F(ArchiveFontsTest, FamiliesOfTextClipsByPresetAndStyle) {
  const auto text_clip = [](std::string id, std::optional<std::string> preset, std::optional<std::string> font,
                            double start) {
    TextContent t;
    t.text = "Hi";
    t.preset = std::move(preset);
    t.style.font = std::move(font);
    Clip clip = Clip::create(ClipContent::text(std::move(t)), Time::from_seconds(start), Time::from_seconds(1));
    clip.id = std::move(id);
    return clip;
  };
  Project project = Project::standard("Fonts");
  // t1 and t4 name one preset in different case and must share a family. t2 names an unknown
  // preset and falls back to the default font, and t3 has a font of its own and no preset.
  project.videoTracks[4].clips = {text_clip("t1", "CAPTION", std::nullopt, 0), text_clip("t2", "nope", std::nullopt, 1),
                                  text_clip("t3", std::nullopt, "Anton", 2),
                                  text_clip("t4", "caption", std::nullopt, 3)};
  // Filled after track 4, yet t0 must come before t3 in the result, since clips are gathered in
  // track order.
  project.videoTracks[0].clips = {text_clip("t0", std::nullopt, "Anton", 0)};
  const auto families = archive_fonts::families(project);
  EXPECT_EQ(families, (std::map<std::string, std::vector<std::string>>{
                          {"Anton", {"t0", "t3"}}, {"SF Pro Display", {"t2"}}, {"Tilt Warp", {"t1", "t4"}}}));
  EXPECT_TRUE(archive_fonts::families(Project::standard("Empty")).empty());
}

TEST_F(ArchiveFontsTest, FolderSearchesMatchFamilyOrPostScriptName) {
  font("lib/Brand-Bold.OTF", "Brand-Bold|Brand");
  font("lib/a/brand.ttf", "Brand-Regular|Brand");
  font("lib/broken.ttf", "");                 // named like a font, unreadable as one
  font("lib/notes.txt", "Brand-Bold|Brand");  // not a font file by its name
  font("lib/.hidden/brand.ttf", "Brand-Regular|Brand");
  font("lib/Tool.app/brand.ttf", "Brand-Regular|Brand");
  font("lib/Kit.PKG/brand.ttf", "Brand-Regular|Brand");
  font("lib/cache/brand.ttf", "Brand-Regular|Brand");
  font("lib/a/cache/brand.otf", "Brand-Regular|Brand");
  // The nested "lib/a/cache" stays in because names are skipped at the top only. "Brand-Bold.OTF"
  // leads because a capital 'B' sorts before a small 'a'.
  EXPECT_EQ(under("BRAND", dir_ / "lib", {"cache"}),
            (std::vector<std::string>{"lib/Brand-Bold.OTF", "lib/a/brand.ttf", "lib/a/cache/brand.otf"}));
  // Matches through the PostScript name, which the other files of the family don't share: theirs
  // is "Brand-Regular".
  EXPECT_EQ(under("brand-bold", dir_ / "lib"), std::vector<std::string>{"lib/Brand-Bold.OTF"});
  // Files directly in "lib" alone count here, so "lib/a/brand.ttf" is left out.
  EXPECT_EQ(archive_fonts::files_in("Brand", dir_ / "lib", faces_from_text),
            std::vector<fs::path>{dir_ / "lib" / "Brand-Bold.OTF"});
  EXPECT_TRUE(archive_fonts::files_in("Brand", dir_ / "nowhere", faces_from_text).empty());
}

TEST_F(ArchiveFontsTest, LocatesInstalledThenLibraryThenAssets) {
  font("builtin/Anton-Regular.ttf", "Anton-Regular|Anton");
  font("usr/share/fonts/Inter.ttf", "Inter-Regular|Inter");
  font("Library/Fonts/Brand.otf", "Brand-Bold|Brand");
  font("assets/packs/Deco.ttf", "Deco-Regular|Deco");
  font("assets/cache/Gone.ttf", "Gone-Regular|Gone");
  auto backend = std::make_shared<InstalledBackend>();
  // Anton's first file is not a built-in one, so the test fails if locate looks at the first file
  // alone.
  backend->installed = {{"Anton", {dir_ / "usr/share/fonts/Anton.ttf", dir_ / "builtin/Anton-Regular.ttf"}},
                        {"Inter", {dir_ / "usr/share/fonts/Inter.ttf"}}};
  InstalledFonts fonts(dir_ / "assets", dir_ / "Library", backend, {dir_ / "builtin"});
  using L = FontLookup;
  EXPECT_EQ(fonts.locate("SF Pro Display"), L{L::System{}});
  EXPECT_EQ(backend->lookups, 0);                    // a system name never reaches the backend
  EXPECT_EQ(fonts.locate("Anton"), L{L::System{}});  // one of its files is the program's own
  EXPECT_EQ(fonts.locate("Inter"), L{L::Files{{(dir_ / "usr/share/fonts/Inter.ttf").string()}}});
  // The backend has no such family, so the search goes on to the shared library, where the
  // lower-case name still matches "Brand".
  EXPECT_EQ(fonts.locate("brand"), L{L::Files{{(dir_ / "Library/Fonts/Brand.otf").string()}}});
  EXPECT_EQ(fonts.locate("Deco"), L{L::Files{{(dir_ / "assets/packs/Deco.ttf").string()}}});
  // Its one file lies in "cache" at the top of the asset root, which locate skips.
  EXPECT_EQ(fonts.locate("Gone"), L{L::Missing{}});
  // With neither root given there is no folder to search, so a family the backend lacks is missing
  // although its file exists.
  EXPECT_EQ(InstalledFonts(std::nullopt, std::nullopt, backend).locate("Deco"), L{L::Missing{}});
}

}  // namespace
}  // namespace corvelin
