/*
 * Tests the kit rows against libraries that the fixture builds on disk: which kits get a row, in
 * what order, and with which look, projects and logo. The detail line, token text and file name
 * are checked by tables of cases that need no library. Tests that index or dereference a result
 * assert its shape first, so a wrong list ends the test there.
 */
#include "app/kit_editor/kit_rows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/kit_editor/testing/kit_library_fixture.h"

namespace corvelin::app::kit_editor {
namespace {

namespace fs = std::filesystem;

// Reduces rows to their names, so one comparison checks both which kits are listed and their
// order.
std::vector<std::string> names(const std::vector<KitRow>& rows) {
  std::vector<std::string> out;
  for (const KitRow& row : rows) out.push_back(row.name);
  return out;
}

TEST(KitRows, AnEmptyOrMissingLibraryListsNothing) {
  testing::KitLibraryFixture kits;
  EXPECT_TRUE(rows(kits.library, nullptr).empty()) << "no kits folder";
  // The first check ran before this folder was made; now it exists but holds no kits, and the
  // answer must be the same.
  fs::create_directories(kits.library.root());
  EXPECT_TRUE(rows(kits.library, nullptr).empty());
  EXPECT_EQ(describe_rows({}), "brands []");
}

// The names mix cases, lengths and scripts so that each level of the ordering decides somewhere:
// "alpha" comes before "Beta" only because case is ignored, and the two kits named "same" are told
// apart by id.
TEST(KitRows, ReadableKitsByLowerCasedNameThenId) {
  testing::KitLibraryFixture kits;
  kits.bare_kit("b-beta", "Beta");
  kits.bare_kit("z-alpha", "alpha");
  kits.bare_kit("same-2", "SAME");
  kits.bare_kit("same-1", "same");
  kits.bare_kit("long", std::string(500, 'x'), 200);
  // Its UTF-8 starts with byte 0xD7, above the 0xC3 that starts "ä", so it sorts last.
  kits.bare_kit("hebrew", "שלום");
  kits.bare_kit("umlaut", "Ärger");  // full lower-casing: "ärger", after every ASCII letter in byte order
  // A kit with no version and one whose latest version doesn't read get no row.
  fs::create_directories(kits.library.kit_folder("empty"));
  // The temporary stream closes at the end of the statement, so the text is in the file before
  // rows() reads it.
  std::ofstream(kits.library.kit_folder("empty") / "kit.json") << "{}";
  kits.bare_kit("broken", "Broken", 2);
  std::ofstream(kits.library.version_folder("broken", 2) / "kit.json") << "not json";

  const std::vector<KitRow> listed = rows(kits.library, nullptr);
  EXPECT_EQ(names(listed),
            (std::vector<std::string>{"alpha", "Beta", "same", "SAME", std::string(500, 'x'), "Ärger", "שלום"}));
  const auto longest = std::find_if(listed.begin(), listed.end(), [](const KitRow& r) { return r.id == "long"; });
  // Has to stop the test on failure, as the next line dereferences the iterator.
  ASSERT_NE(longest, listed.end());
  EXPECT_EQ(longest->version, 200);
  EXPECT_EQ(listed[2].id, "same-1") << "names equal after lower-casing go by id";
}

TEST(KitRows, TheFollowedKitFirstWithItsProjectsAndLook) {
  testing::KitLibraryFixture kits;
  KitDraft zeta;
  zeta.name = "Zeta";
  zeta.tokens["brand.accent"] = ParamValue::string("#2255DD");
  zeta.tokens["type.heading"] = ParamValue::string("Inter");
  // The main logo is listed second, so taking simply the first file would give mark.png and fail
  // the check below.
  zeta.files = {{kits.picture("mark.png", 0, 0, 0), "logos/mark.png"},
                {kits.picture("word.png", 0, 0, 0), "logos/word.png"}};
  zeta.logo = "word.png";
  const std::string zeta_id = kits.write(zeta);
  // Writing with an existing id adds a version to that kit: the first write made v1, this one
  // makes v2.
  kits.write(zeta, zeta_id);
  kits.write(zeta, zeta_id);  // v3
  const std::string acme = kits.kit("Acme");
  const std::string plain = kits.kit("Plain");

  // Two projects on Zeta, one of them moved to Acme since; the open project on Zeta v2.
  kits.record(zeta_id, kits.following(zeta_id, 1, "Old"));
  kits.record(zeta_id, kits.following(zeta_id, 3, "New"));
  // Recorded under Zeta while its file pins Acme, so it must show up under neither kit: Zeta's pin
  // is gone, and Acme has no record of it.
  kits.record(zeta_id, kits.following(acme, 1, "Moved"));
  // Never recorded, so it sets here and project_version but isn't among the two projects counted.
  const Project open = kits.following(zeta_id, 2, "Open");

  const std::vector<KitRow> listed = rows(kits.library, &open);
  ASSERT_EQ(names(listed), (std::vector<std::string>{"Zeta", "Acme", "Plain"}));
  const KitRow& first = listed[0];
  EXPECT_TRUE(first.here);
  EXPECT_EQ(first.project_version, 2);
  EXPECT_EQ(first.version, 3);
  EXPECT_EQ(first.projects, (std::vector<std::pair<std::string, std::int64_t>>{{"Old", 1}, {"New", 3}}));
  EXPECT_EQ(first.accent, "#2255DD");
  EXPECT_EQ(first.heading, "Inter");
  EXPECT_EQ(first.background, "#101014") << "the default where the kit sets none";
  ASSERT_TRUE(first.logo);
  EXPECT_EQ(file_name(*first.logo), "word.png") << "the main logo";
  // Traced: the latest is 3, the open project's 2 is lower and so is named, and two recorded uses
  // are enough for a count even with here set.
  EXPECT_EQ(first.detail(), "v3 · this project on v2 · 2 projects");

  const KitRow& second = listed[1];
  EXPECT_EQ(second.id, acme);
  EXPECT_FALSE(second.here);
  EXPECT_EQ(second.project_version, std::nullopt);
  EXPECT_EQ(second.accent, "#E34611");
  EXPECT_EQ(second.logo, std::nullopt);
  EXPECT_TRUE(second.projects.empty()) << "the moved project's file follows Acme but Acme never recorded it";
  EXPECT_EQ(describe_rows(listed), "brands [Zeta v3 this on 2, Acme v1, Plain v1]");
  EXPECT_EQ(listed[2].id, plain);

  // Without an open project nothing is here and the names alone decide.
  EXPECT_EQ(names(rows(kits.library, nullptr)), (std::vector<std::string>{"Acme", "Plain", "Zeta"}));
}

// Covers both sides of each branch in detail(): project behind, level or ahead, and none, one or
// several recorded uses with and without the open project.
TEST(KitRows, DetailLines) {
  struct Case {
    std::int64_t version;
    std::optional<std::int64_t> project_version;
    std::size_t projects;
    const char* detail;
  };
  for (const Case& c : std::vector<Case>{
           {3, 2, 4, "v3 · this project on v2 · 4 projects"},
           {2, 2, 0, "v2 · this project"},
           {2, 2, 1, "v2 · this project"},
           {2, 2, 2, "v2 · this project · 2 projects"},
           {1, std::nullopt, 0, "v1 · no projects"},
           {5, std::nullopt, 1, "v5 · 1 project"},
           {3, 1, 1, "v3 · this project on v1"},
           {3, 4, 0, "v3 · this project"},  // a project ahead of the library's latest
       }) {
    KitRow row;
    row.version = c.version;
    row.project_version = c.project_version;
    // Keeps the pairing that row_of makes, where a project version exists exactly when here is
    // set.
    row.here = c.project_version.has_value();
    // Only the number of entries matters to detail(), so they can all be the same.
    row.projects.assign(c.projects, {"p", 1});
    EXPECT_EQ(row.detail(), c.detail);
  }
}

TEST(KitRows, TokenText) {
  const std::map<std::string, ParamValue> kit = {
      {"motion.speed", ParamValue::number(0.75)},
      {"own.two", ParamValue::number(2)},
      {"own.flag", ParamValue::boolean(true)},
      {"brand.text", ParamValue::string("#FAFAFA")},
  };
  struct Case {
    // A pointer, so that the cases share the two maps above without copying them.
    const std::map<std::string, ParamValue>* tokens;
    const char* key;
    const char* text;
  };
  const std::map<std::string, ParamValue> none;
  for (const Case& c : std::vector<Case>{
           {&kit, "motion.speed", "0.75"},
           {&kit, "own.two", "2.0"},
           {&kit, "own.flag", "Bool(true)"},
           {&kit, "brand.text", "#FAFAFA"},
           {&none, "motion.speed", "1.0"},
           {&none, "brand.accent", "#E34611"},
           {&none, "no.such", ""},
           {&kit, "brand.accent", "#E34611"},
       }) {
    EXPECT_EQ(token_text(*c.tokens, c.key), c.text) << c.key;
  }
}

// "a/b/" must give "b", where the standard filename() would give an empty name for the trailing
// slash. The lone byte 0xFF isn't valid UTF-8 and comes back as the three bytes of U+FFFD.
TEST(KitRows, FileName) {
  for (const auto& [path, name] : std::vector<std::pair<fs::path, std::string>>{
           {"/a/b/logo.png", "logo.png"},
           {"/", ""},
           {"a/..", ""},
           {"", ""},
           {"a/b/", "b"},
           {"mark.svg", "mark.svg"},
           {fs::path("/x/\xff.png"), "\xEF\xBF\xBD.png"},
       }) {
    EXPECT_EQ(file_name(path), name) << path;
  }
}

}  // namespace
}  // namespace corvelin::app::kit_editor
