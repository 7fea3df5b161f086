// Kit files end to end on disk: what an export writes and refuses, and what an import does with every kind of
// file, including the ones that must leave the library untouched.
#include <unistd.h>

#include <fstream>
#include <iterator>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/kits/kit_export.h"
#include "api/kits/kit_import.h"
#include "api/kits/kit_library.h"
#include "core/files/testing/folder_snapshot.h"
#include "format/kit_zip/zip_reader.h"
#include "format/kit_zip/zip_writer.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Two libraries under one temporary folder: `mine_` exports and `theirs_` imports. The process ID
// and the test's name go into the folder's name, so tests running side by side don't meet.
class KitFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-kit-file-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a folder of the same name. `out` is made here because an
    // export refuses a folder that doesn't exist.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
    mine_ = KitLibrary(dir_ / "mine" / "kits");
    theirs_ = KitLibrary(dir_ / "theirs" / "kits");
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    // Binary mode keeps the byte counts exact. The stream closes at the end of the statement, so
    // the file is complete for whatever reads it next.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string manifest(std::string_view id, std::string_view name, std::int64_t version,
                              std::string_view extra = "") {
    // Doubled braces print as one. `extra` goes in as it stands straight after the version number,
    // so it must begin with a comma.
    return fmt::format(R"({{"id":"{}","name":"{}","version":{}{}}})", id, name, version, extra);
  }
  // A version with a font and a logo it names.
  static void make_version(const KitLibrary& library, std::string_view id, std::string_view name, std::int64_t n,
                           std::string_view logo_bytes = "png") {
    // The kit's own record is rewritten on each call and so follows the version made last; tests
    // that build several versions make them in rising order.
    write_file(library.kit_folder(id) / "kit.json", manifest(id, name, n, R"(,"logo":"mark.png")"));
    const fs::path v = library.version_folder(id, n);
    write_file(v / "kit.json", manifest(id, name, n, R"(,"logo":"mark.png")"));
    write_file(v / "logos" / "mark.png", logo_bytes);
    // Deliberately not a font, which gives the licence line a fixed text to compare. Its 17 bytes
    // are counted in the export test.
    write_file(v / "fonts" / "Face.ttf", "not really a font");
  }
  std::vector<std::string> import_folders_left(const KitLibrary& library) {
    std::vector<std::string> left;
    // With an error code, a library folder that doesn't exist gives an empty list instead of an
    // exception.
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(library.root(), ignored)) {
      if (e.path().filename().string().starts_with(".import-")) left.push_back(e.path().filename().string());
    }
    return left;
  }
  fs::path exported(std::string_view id, std::optional<std::int64_t> version = std::nullopt) {
    auto done = kits::export_kit(mine_, id, version, dir_ / "out");
    // EXPECT, since ASSERT can't be used in a function that returns a value. On failure the caller
    // gets an empty path.
    EXPECT_TRUE(done) << done.error().message;
    return done ? fs::path(*done->path) : fs::path();
  }
  // A kit file made entry by entry.
  fs::path hand_made(const std::vector<std::pair<std::string, std::string>>& entries) {
    // One fixed path, so each call replaces the file before it; use a file before making the next.
    // Entry names go in as given, which lets a test write a path such as ../x.
    const fs::path path = dir_ / "hand.nimbrellokit";
    auto writer = kit_zip::ZipWriter::create(path, 0);
    EXPECT_TRUE(writer);
    for (const auto& [name, bytes] : entries) EXPECT_TRUE(writer->add_bytes(name, bytes));
    EXPECT_TRUE(std::move(*writer).finish());
    return path;
  }
  // Leaves out appVersion and exportedAt, which the manifest's reader allows. The name is always
  // Acme, whatever the kit ID.
  static std::string export_json(std::string_view kit, std::int64_t version, int format = 1) {
    return fmt::format(R"({{"formatVersion":{},"kit":"{}","name":"Acme","version":{}}})", format, kit, version);
  }

  fs::path dir_;
  KitLibrary mine_{fs::path()};
  KitLibrary theirs_{fs::path()};
};

TEST(KitFileNames, ProposedNamesSizesAndVersionText) {
  EXPECT_EQ(kits::proposed_file_name(" A/B: C ", 2), "A-B- C v2.nimbrellokit");
  EXPECT_EQ(kits::proposed_file_name("   ", 2), "Kit v2.nimbrellokit");
  EXPECT_EQ(kits::proposed_file_name("Acme Brand", 3), "Acme Brand v3.nimbrellokit");
  // Covers both sides of the switch of units: 999999 rounds up to 1000 KB, and one byte more is
  // 1.0 MB.
  const std::pair<std::uint64_t, std::string> sizes[] = {
      {0, "0 KB"}, {1001, "2 KB"}, {999999, "1000 KB"}, {1000000, "1.0 MB"}, {1260000, "1.3 MB"}};
  for (const auto& [bytes, words] : sizes) EXPECT_EQ(kits::size_words(bytes), words) << bytes;
  EXPECT_TRUE(kits::is_kit_file("a/B.NimbrelloKit"));
  EXPECT_FALSE(kits::is_kit_file("a/b.zip"));
  // Without a dot the whole text is the file's name, not its extension.
  EXPECT_FALSE(kits::is_kit_file("nimbrellokit"));
  // The first line starts with slashes and the second has a space before "=", so neither counts.
  // The third does once its outer spaces are trimmed, and the space after its "=" goes too.
  EXPECT_EQ(kits::app_version_of(
                "// MARKETING_VERSION=9\nMARKETING_VERSION = 1\n  MARKETING_VERSION= 2.1 \nBUILD_NUMBER=77\n"),
            "2.1 (77)");
  EXPECT_EQ(kits::app_version_of("MARKETING_VERSION=2.1\nBUILD_NUMBER=\n"), "2.1");
  EXPECT_EQ(kits::app_version_of("MARKETING_VERSIONX=3\n"), "0.1.0");
}

TEST_F(KitFileTest, ExportWritesEveryEntryInWalkOrderAtOneMoment) {
  make_version(mine_, "acme", "Acme", 1);
  // Hidden files at the top and in a subfolder: had either been counted, the file and byte totals
  // below would be off.
  write_file(mine_.version_folder("acme", 1) / ".DS_Store", "junk junk");
  write_file(mine_.version_folder("acme", 1) / "fonts" / ".hidden", "x");
  fs::create_directories(mine_.version_folder("acme", 1) / "empty");

  auto plan = kits::export_plan(mine_, "Acme", std::nullopt);
  ASSERT_TRUE(plan) << plan.error().message;
  EXPECT_EQ(plan->files, 3u);
  EXPECT_EQ(plan->bytes, fs::file_size(mine_.version_folder("acme", 1) / "kit.json") + 3 + 17);
  EXPECT_FALSE(plan->path);
  ASSERT_EQ(plan->fonts.size(), 1u);
  EXPECT_EQ(plan->fonts[0].name, "fonts/Face.ttf");
  EXPECT_EQ(plan->readable_text(),
            "Kit Acme v1 (acme) would go into one file, Acme v1.nimbrellokit: 3 files, 1 KB.\n"
            "Fonts inside (the person you send it to gets them; check each may be shared):\n"
            "  fonts/Face.ttf: it isn't a TrueType or OpenType font. Check you may share it");

  const fs::path file = exported("acme");
  EXPECT_EQ(file, dir_ / "out" / "Acme v1.nimbrellokit");
  // Opened with the import's own limits, so an export the import would find too large fails here.
  auto reader = kit_zip::ZipReader::open(file, kits::import_limits);
  ASSERT_TRUE(reader) << reader.error();
  std::vector<std::string> names;
  for (const auto& e : reader->entries()) names.push_back(e.name);
  // export.json leads, then all folders with a closing slash, then all files, the last two groups
  // each in walk order. The empty folder is there, the hidden files are not.
  EXPECT_EQ(names, (std::vector<std::string>{"export.json", "empty/", "fonts/", "logos/", "fonts/Face.ttf", "kit.json",
                                             "logos/mark.png"}));
  auto manifest = reader->read(reader->entries()[0]);
  ASSERT_TRUE(manifest);
  EXPECT_NE(manifest->find("\"formatVersion\" : 1"), std::string::npos) << *manifest;
  // Comes from the release identity compiled into kit_export.cpp, so a change of version or build
  // number there must be followed here.
  EXPECT_NE(manifest->find("\"appVersion\" : \"0.1.0 (1)\""), std::string::npos) << *manifest;
  EXPECT_EQ(import_folders_left(mine_), std::vector<std::string>{});
  for (const auto& e : fs::directory_iterator(dir_ / "out")) {
    EXPECT_FALSE(e.path().filename().string().ends_with(".partial")) << e.path();
  }
}

TEST_F(KitFileTest, ExportDestinations) {
  make_version(mine_, "acme", "Acme", 1);
  struct Case {
    fs::path destination;
    // A folder gets the proposed name, a kit extension is kept in the letter case it was given,
    // and another extension stays with the kit's added after it.
    fs::path written;
  } cases[] = {
      {dir_ / "out", dir_ / "out" / "Acme v1.nimbrellokit"},
      {dir_ / "out" / "Mine.NIMBRELLOKIT", dir_ / "out" / "Mine.NIMBRELLOKIT"},
      {dir_ / "out" / "offer.zip", dir_ / "out" / "offer.zip.nimbrellokit"},
  };
  for (const auto& c : cases) {
    auto done = kits::export_kit(mine_, "acme", 1, c.destination);
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(*done->path, c.written.string());
    EXPECT_TRUE(fs::is_regular_file(c.written));
  }
  // The parent folder is missing, and the export refuses instead of creating it.
  auto nowhere = kits::export_kit(mine_, "acme", 1, dir_ / "no" / "such.nimbrellokit");
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().code, "badRequest");
  EXPECT_EQ(nowhere.error().message, fmt::format("There's no folder {} to export into.", (dir_ / "no").string()));
}

TEST_F(KitFileTest, ExportThatCantRenameIntoPlaceLeavesNoPartialFile) {
  make_version(mine_, "acme", "Acme", 1);
  const fs::path in_the_way = dir_ / "out" / "Acme v1.nimbrellokit";
  // A folder with something in it now holds the target's name, so the zip is written in full and
  // only the final rename fails. The export is given the outer folder; given this one, it would
  // write inside it.
  write_file(in_the_way / "keep.txt", "keep");
  auto failed = kits::export_kit(mine_, "acme", 1, dir_ / "out");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "internalError");
  EXPECT_TRUE(
      failed.error().message.starts_with(fmt::format("The kit file {} couldn't be written: ", in_the_way.string())))
      << failed.error().message;
  // The snapshot shows a folder as "/" and a file as its content, so this proves both that the
  // temporary is gone and that what stood in the way is unharmed.
  EXPECT_EQ(
      folder_snapshot(dir_ / "out"),
      (std::map<std::string, std::string>{{"Acme v1.nimbrellokit", "/"}, {"Acme v1.nimbrellokit/keep.txt", "keep"}}));
}

TEST_F(KitFileTest, ExportRefusesAVersionMissingFilesItNames) {
  make_version(mine_, "acme", "Acme", 1);
  fs::remove(mine_.version_folder("acme", 1) / "logos" / "mark.png");
  // Adds a second missing file. The message lists the logo before the sound because named_files
  // collects them in that order.
  write_file(mine_.version_folder("acme", 1) / "settings.json", R"({"sounds":{"intro":{"file":"sounds/in.wav"}}})");
  auto refused = kits::export_kit(mine_, "acme", 1, dir_ / "out");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "invalid");
  EXPECT_EQ(refused.error().message,
            "Kit Acme v1 names files it hasn't got (logos/mark.png, sounds/in.wav), so it isn't exported: edit the "
            "kit to put them back or take them out.");
  // The refusal comes from the plan, before a temporary is opened, so the folder stays empty.
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

TEST_F(KitFileTest, ExportOfAVersionWithATemplateIsFormatTwo) {
  make_version(mine_, "acme", "Acme", 1);
  // Having a template file is enough to raise the format; an empty JSON object will do as its
  // content.
  write_file(mine_.version_folder("acme", 1) / "templates" / "lower-third" / "template.json", "{}");
  auto reader = kit_zip::ZipReader::open(exported("acme"), kits::import_limits);
  ASSERT_TRUE(reader);
  EXPECT_NE(reader->read(reader->entries()[0])->find("\"formatVersion\" : 2"), std::string::npos);
}

// The steps build on each other: each import meets the library as the one before left it, so their
// order matters.
TEST_F(KitFileTest, ImportOutcomes) {
  make_version(mine_, "acme", "Acme", 1);
  const fs::path v1 = exported("acme", 1);

  auto first = kits::import_kit(theirs_, v1, false);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->outcome, KitImportOutcome::NewKit);
  EXPECT_EQ(first->readable_text(),
            "Imported kit Acme v1 (acme) into the library.\n  Fonts that came with it:\n"
            "    fonts/Face.ttf: it isn't a TrueType or OpenType font. Check you may share it");
  // Compares names and contents of the whole version folder, so the import must add nothing to it
  // and lose nothing.
  EXPECT_EQ(folder_snapshot(theirs_.version_folder("acme", 1)), folder_snapshot(mine_.version_folder("acme", 1)));

  auto again = kits::import_kit(theirs_, v1, false);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(again->outcome, KitImportOutcome::AlreadyThere);
  EXPECT_EQ(again->readable_text(), "Kit Acme v1 (acme) is already in your library: nothing imported.");
  EXPECT_EQ(theirs_.ids(), std::vector<std::string>{"acme"});
  EXPECT_EQ(theirs_.versions("acme"), std::vector<std::int64_t>{1});

  make_version(mine_, "acme", "Acme", 2);
  make_version(mine_, "acme", "Acme", 3);
  const fs::path v3 = exported("acme", 3);
  // Puts v2 into the receiving library by hand with the same content as the sender's, so v3
  // arrives as the next version of a kit already there.
  make_version(theirs_, "acme", "Acme", 2);
  auto newer = kits::import_kit(theirs_, v3, false);
  ASSERT_TRUE(newer) << newer.error().message;
  EXPECT_EQ(newer->outcome, KitImportOutcome::NewVersion);
  EXPECT_EQ(newer->readable_text().substr(0, newer->readable_text().find('\n')),
            "Imported kit Acme v3 (acme): your library had v2; v3 is its newest now.");
  EXPECT_EQ(theirs_.versions("acme"), (std::vector<std::int64_t>{1, 2, 3}));
  // The kit's own record must move on to v3 as well as the version folder being added.
  EXPECT_EQ(theirs_.manifest("acme")->version, 3);

  // v2 of the file against a library whose v2 differs, then against one that is ahead.
  const fs::path v2 = exported("acme", 2);
  // Only the logo's bytes change; the kit ID and version number still match the file, so the
  // content alone makes the two diverge.
  write_file(theirs_.version_folder("acme", 2) / "logos" / "mark.png", "changed");
  auto diverged = kits::import_kit(theirs_, v2, false);
  ASSERT_TRUE(diverged) << diverged.error().message;
  EXPECT_EQ(diverged->outcome, KitImportOutcome::Diverged);
  // With v2 gone and v3 still there, the file's version is missing but older than the newest. It
  // is reported as behind and the gap isn't filled, as the version list below shows.
  fs::remove_all(theirs_.version_folder("acme", 2));
  auto behind = kits::import_kit(theirs_, v2, false);
  ASSERT_TRUE(behind) << behind.error().message;
  EXPECT_EQ(behind->outcome, KitImportOutcome::LibraryNewer);
  EXPECT_EQ(behind->readable_text(), "Your library has kit Acme v3, newer than the file's v2: nothing imported.");
  EXPECT_EQ(theirs_.versions("acme"), (std::vector<std::int64_t>{1, 3}));
  // None of the five imports above, whether it added something or not, may leave its working
  // folder behind.
  EXPECT_EQ(import_folders_left(theirs_), std::vector<std::string>{});
}

// An import can rename a kit, which changes the name in the version's kit.json. If the digest
// counted that name, a renamed copy would no longer match the file it came from. An added file
// must still change it.
TEST_F(KitFileTest, VersionsDifferingOnlyInTheKitsNameCompareEqual) {
  make_version(mine_, "acme", "Acme", 1);
  make_version(theirs_, "acme", "Renamed", 1);
  auto same = kits::version_digest(mine_.version_folder("acme", 1));
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, *kits::version_digest(theirs_.version_folder("acme", 1)));
  write_file(theirs_.version_folder("acme", 1) / "extra.md", "x");
  EXPECT_NE(*same, *kits::version_digest(theirs_.version_folder("acme", 1)));
}

TEST_F(KitFileTest, ImportRenamesAsNewAndFreshIds) {
  make_version(mine_, "acme", "Acme", 1);
  const fs::path file = exported("acme");
  // The other kit's name differs in letter case and a trailing space, yet it counts as taken, so
  // the newcomer becomes "Acme (2)".
  make_version(theirs_, "other", "acme ", 1);
  auto renamed = kits::import_kit(theirs_, file, false);
  ASSERT_TRUE(renamed) << renamed.error().message;
  EXPECT_EQ(renamed->name, "Acme (2)");
  EXPECT_EQ(theirs_.manifest("acme")->name, "Acme (2)");
  // The version's own kit.json must carry the new name too, not only the kit's record.
  EXPECT_EQ(theirs_.read("acme", 1)->manifest.name, "Acme (2)");
  EXPECT_EQ(renamed->readable_text().substr(0, renamed->readable_text().find('\n')),
            "Imported kit Acme (2) v1 (acme) into the library (another kit is called \"Acme\", so this one is "
            "\"Acme (2)\").");

  // `true` asks for a separate kit even though this ID is already in the library. The new ID is
  // "acme-" and six more characters, 11 in all.
  auto separate = kits::import_kit(theirs_, file, true);
  ASSERT_TRUE(separate) << separate.error().message;
  EXPECT_EQ(separate->outcome, KitImportOutcome::NewKit);
  EXPECT_TRUE(separate->kit.starts_with("acme-")) << separate->kit;
  EXPECT_EQ(separate->kit.size(), 11u);
  EXPECT_EQ(theirs_.manifest(separate->kit)->id, separate->kit);
  EXPECT_EQ(theirs_.manifest("acme")->name, "Acme (2)");

  KitLibrary third(dir_ / "third" / "kits");
  // A folder named acme that holds no kit.json is not a kit, but its name is in use. The import
  // must choose another ID and leave the folder's contents alone.
  fs::create_directories(third.root() / "acme" / "junk");
  auto fresh = kits::import_kit(third, file, false);
  ASSERT_TRUE(fresh) << fresh.error().message;
  EXPECT_NE(fresh->kit, "acme");
  EXPECT_TRUE(fs::exists(third.root() / "acme" / "junk"));
}

TEST_F(KitFileTest, ImportRefusalsLeaveTheLibraryAsItWas) {
  make_version(theirs_, "keep", "Keep", 1);
  const auto before = folder_snapshot(theirs_.root());
  // A sound manifest shared by the rows, so that each of them fails for its own reason; rows about
  // the ID or the logo bring their own.
  const std::string kit1 = manifest("acme", "Acme", 1);
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string reason;
  } cases[] = {
      {"no export.json", {{"kit.json", kit1}}, "it has no export.json"},
      {"export.json not JSON", {{"export.json", "{"}, {"kit.json", kit1}}, "its export.json can't be read"},
      {"format 3",
       {{"export.json", export_json("acme", 1, 3)}, {"kit.json", kit1}},
       "it's kit file format 3, and this app reads up to 2 (a newer app wrote it: update this one)"},
      {"format 0",
       {{"export.json", export_json("acme", 1, 0)}, {"kit.json", kit1}},
       "it's kit file format 0, and this app reads up to 2 (a newer app wrote it: update this one)"},
      {"no kit.json", {{"export.json", export_json("acme", 1)}}, "it has no kit.json"},
      {"disagree",
       {{"export.json", export_json("acme", 2)}, {"kit.json", kit1}},
       "its kit.json and export.json don't agree on the kit or version"},
      {"capital",
       {{"export.json", export_json("Acme", 1)}, {"kit.json", manifest("Acme", "Acme", 1)}},
       "its kit ID \"Acme\" isn't one"},
      {"underscore",
       {{"export.json", export_json("a_b", 1)}, {"kit.json", manifest("a_b", "Acme", 1)}},
       "its kit ID \"a_b\" isn't one"},
      {"names a missing logo",
       {{"export.json", export_json("acme", 1)}, {"kit.json", manifest("acme", "Acme", 1, R"(,"logo":"l.png")")}},
       "its kit names files it hasn't got (logos/l.png)"},
      {"unsafe entry",
       {{"export.json", export_json("acme", 1)}, {"kit.json", kit1}, {"../x", "x"}},
       "an entry's path leaves the kit's folder (../x)"},
  };
  for (const auto& c : cases) {
    const fs::path file = hand_made(c.entries);
    auto result = kits::import_kit(theirs_, file, false);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error().code, "invalid") << c.what;
    EXPECT_EQ(result.error().message, fmt::format("{} isn't a kit file this app can import: {}. Nothing was imported.",
                                                  file.string(), c.reason))
        << c.what;
    // Checked after each row, so a refusal that left something behind is pinned to the case that
    // caused it.
    EXPECT_EQ(folder_snapshot(theirs_.root()), before) << c.what;
  }

  const fs::path good = hand_made({{"export.json", export_json("acme", 1)}, {"kit.json", kit1}});
  // The last argument reports the free space for a path. The file itself is a good one, so the 10
  // bytes reported are the only ground for refusal, and rounding up shows them as 1 KB.
  auto full = kits::import_kit(theirs_, good, false, [](const fs::path&) { return std::optional<std::uint64_t>(10); });
  ASSERT_FALSE(full);
  EXPECT_NE(full.error().message.find("more than the library's disk has free (1 KB)"), std::string::npos)
      << full.error().message;
  EXPECT_EQ(folder_snapshot(theirs_.root()), before);
}

// Hidden entries are skipped and the rest is imported, whereas an entry leading out of the kit's
// folder refuses the whole file.
TEST_F(KitFileTest, HiddenEntriesAreNotUnpacked) {
  const fs::path file = hand_made({{"export.json", export_json("acme", 1)},
                                   {"kit.json", manifest("acme", "Acme", 1)},
                                   {".DS_Store", "x"},
                                   {"fonts/._Inter.ttf", "x"},
                                   {"fonts/Inter.ttf", "font"}});
  auto done = kits::import_kit(theirs_, file, false);
  ASSERT_TRUE(done) << done.error().message;
  // One font, not two: the hidden file beside Inter.ttf must not reach the licence list either.
  EXPECT_EQ(done->fonts.size(), 1u);
  const auto snapshot = folder_snapshot(theirs_.version_folder("acme", 1));
  EXPECT_EQ(snapshot.count(".DS_Store"), 0u);
  EXPECT_EQ(snapshot.count("fonts/._Inter.ttf"), 0u);
  EXPECT_EQ(snapshot.count("fonts/Inter.ttf"), 1u);
}

}  // namespace
}  // namespace corvelin
