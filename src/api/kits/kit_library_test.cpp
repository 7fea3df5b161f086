// The kit library on disk: listing and finding kits, reading versions, names and slugs, writing versions
// (including two writers racing for one number) and the uses list.
#include "api/kits/kit_library.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "api/kits/kits.h"
#include "core/json/parse.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own under the temporary directory. The process ID and test name
// keep parallel runs apart, and SetUp clears anything an earlier run left under the same name. The
// "kits" folder itself isn't made, so tests also see a library that doesn't exist yet.
class KitLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-kits-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    library_ = KitLibrary(dir_ / "kits");
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A kit folder with its own kit.json naming it, and the given version folders with manifests.
  void make_kit(std::string_view id, std::string_view name, std::vector<std::int64_t> versions = {1}) {
    // Doubled braces are fmt's way to write a plain brace. The kit's own manifest says version 1
    // whatever folders are made, so a test that reads the newest version proves the number came
    // from the folders.
    const std::string manifest = fmt::format(R"({{"id":"{}","name":"{}","version":1}})", id, name);
    write_file(library_.kit_folder(id) / "kit.json", manifest);
    for (std::int64_t n : versions) {
      write_file(library_.version_folder(id, n) / "kit.json",
                 fmt::format(R"({{"id":"{}","name":"{}","version":{}}})", id, name, n));
    }
  }
  static std::string error_text(const ServiceError& e) { return e.code + ": " + e.message; }
  // Lists hidden entries beside the versions, which is where an unfinished write would show. If
  // the folder is missing, the error_code overload yields an empty range and so an empty list.
  std::vector<std::string> staging_left(std::string_view id) {
    std::vector<std::string> left;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(library_.kit_folder(id) / "versions", ignored)) {
      if (entry.path().filename().string().front() == '.') left.push_back(entry.path().filename().string());
    }
    return left;
  }

  fs::path dir_;
  // KitLibrary has no default constructor, so it starts with an empty path until SetUp assigns the
  // real one.
  KitLibrary library_{fs::path()};
};

TEST_F(KitLibraryTest, ListsKitsAndVersionsAndSkipsWhatIsNotOne) {
  make_kit("acme-brand-0a1b2c", "Acme");
  // This folder has a valid kit.json, so only its leading dot can keep it out. "no-manifest" below
  // is the opposite case: a good name without the file.
  make_kit(".import-0a1b2c3d", "Hidden");
  fs::create_directories(library_.kit_folder("no-manifest"));
  const fs::path versions = library_.kit_folder("acme-brand-0a1b2c") / "versions";
  // make_kit already made version 1. "2" and "10" should join it, in numeric order and not as
  // text, where "10" would sort before "2". The other names must be ignored, zero and negative
  // numbers included.
  for (const char* name : {"2", "10", "0", "-3", "abc", ".4-0a1b2c3d", "+7x"}) fs::create_directories(versions / name);
  EXPECT_EQ(library_.ids(), std::vector<std::string>{"acme-brand-0a1b2c"});
  EXPECT_EQ(library_.versions("acme-brand-0a1b2c"), (std::vector<std::int64_t>{1, 2, 10}));
  EXPECT_TRUE(KitLibrary(dir_ / "nowhere").ids().empty());
}

TEST_F(KitLibraryTest, WhereTheLibraryIs) {
  // The environment is passed in as a map, so the result doesn't depend on what the test process
  // was started with.
  auto from_environment = KitLibrary::standard({{"SV_ENGINE_ASSETS_ROOT", dir_.string()}});
  ASSERT_TRUE(from_environment) << from_environment.error().message;
  EXPECT_EQ(from_environment->root(), dir_ / "kits");
  EXPECT_EQ(KitLibrary::for_request(std::string("~/elsewhere"))->root(), fs::path("~/elsewhere") / "kits");
  EXPECT_FALSE(fs::exists(dir_ / "kits"));  // nothing is made until a version is written
}

TEST_F(KitLibraryTest, FindsByIdThenByNameAndExplainsMisses) {
  EXPECT_EQ(error_text(library_.find("acme").error()),
            fmt::format("notFound: There's no kit \"acme\": the library ({}) has none yet. Make one with kit save.",
                        (dir_ / "kits").string()));
  make_kit("acme-000001", "ACME");
  // Looking up "acme-000001" must give the kit with that ID and not this one, which only has it as
  // a name. It also means that "Beta" finds nothing, since no kit has that name and IDs match only
  // in full.
  make_kit("beta-000002", "acme-000001");  // a name that is another kit's ID
  make_kit("gamma-000003", "Gamma");
  make_kit("gamma-000004", "gamma");
  make_kit("gamma-000005", "Gamma");
  // The damaged kit drops out of the name search but not out of the ID list. That is why "GAMMA"
  // reports 2 kits while the not-found messages still list gamma-000005.
  write_file(library_.kit_folder("gamma-000005") / "kit.json", "{damaged");

  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"acme-000001", "acme-000001"},
      {"acme", "acme-000001"},
      {"Beta",
       "notFound: There's no kit \"Beta\". The kits are acme-000001, beta-000002, gamma-000003, "
       "gamma-000004, gamma-000005."},
      {" acme",
       "notFound: There's no kit \" acme\". The kits are acme-000001, beta-000002, gamma-000003, "
       "gamma-000004, gamma-000005."},
      {"GAMMA",
       "badRequest: 2 kits are called \"GAMMA\" (gamma-000003, gamma-000004): name one by its ID (kit list "
       "shows each kit's ID)."},
      {"a\t\"b\\",
       "notFound: There's no kit \"a\\t\\\"b\\\\\". The kits are acme-000001, beta-000002, "
       "gamma-000003, gamma-000004, gamma-000005."},
  };
  for (const Case& c : cases) {
    auto found = library_.find(c.text);
    // A found ID and an error text are compared as one string, so a lookup that wrongly succeeds
    // or fails shows up as a readable mismatch.
    EXPECT_EQ(found ? *found : error_text(found.error()), c.expected) << c.text;
  }
}

TEST_F(KitLibraryTest, ReadsVersionsAndReportsDamagedFiles) {
  make_kit("acme-brand-0a1b2c", "Acme", {1, 2});
  EXPECT_EQ(error_text(library_.read("acme-brand-0a1b2c", 3).error()),
            "notFound: Kit acme-brand-0a1b2c has no version 3; it has 1, 2.");
  auto newest = library_.read("acme-brand-0a1b2c", std::nullopt);
  ASSERT_TRUE(newest) << newest.error().message;
  // The kit's own kit.json says 1, so 2 can only have come from the highest version folder.
  EXPECT_EQ(newest->manifest.version, 2);
  EXPECT_TRUE(newest->tokens.empty());
  EXPECT_TRUE(newest->settings.parts().empty());
  EXPECT_EQ(newest->settings_sha256(), "");
  EXPECT_FALSE(newest->direction());

  // A kit with a manifest and no versions is a state of its own: it is listed, but has nothing to
  // read.
  make_kit("empty-000000", "Empty", {});
  EXPECT_EQ(error_text(library_.read("empty-000000", std::nullopt).error()),
            "notFound: Kit empty-000000 has no versions.");

  const fs::path settings = library_.version_folder("acme-brand-0a1b2c", 2) / "settings.json";
  // Valid JSON that lacks a required key. The error has to name both the file and the key, so that
  // a user can repair it by hand.
  write_file(settings, R"({"captions":{"fontScale":2}})");
  EXPECT_EQ(error_text(library_.read("acme-brand-0a1b2c", 2).error()),
            fmt::format("internalError: {}: captions.preset: no value for key \"preset\"", settings.string()));
  // Nothing is cached: the repaired file reads on the next call.
  write_file(settings, R"({"captions":{"preset":"bold"}})");
  auto repaired = library_.read("acme-brand-0a1b2c", 2);
  ASSERT_TRUE(repaired);
  EXPECT_EQ(repaired->settings.parts(), std::vector<std::string>{"captions"});
  EXPECT_EQ(repaired->settings_sha256().size(), 64u);

  // Headings with nothing but blanks under them count as no direction.
  write_file(library_.version_folder("acme-brand-0a1b2c", 2) / "direction.md", "# Direction\n\n## Voice\n   \n");
  EXPECT_FALSE(repaired->direction());
}

TEST_F(KitLibraryTest, FilesInKeepsVisibleRegularFilesSortedByBytes) {
  const fs::path logos = dir_ / "logos";
  write_file(logos / "a.png", "a");
  write_file(logos / "B.png", "b");
  write_file(logos / ".DS_Store", "x");
  fs::create_directories(logos / "sub");
  fs::create_symlink(logos / "a.png", logos / "link.png");
  // Byte order puts "B" (0x42) before "a" (0x61). The link is left out although it points to a
  // regular file in the same folder.
  EXPECT_EQ(kits::files_in(logos), (std::vector<fs::path>{logos / "B.png", logos / "a.png"}));
}

TEST(KitNames, Slugs) {
  // The second name is split into two literals because a hex escape takes in all hex digits that
  // follow, and the "c" of "code" is one. Its non-ASCII letters act as separators, giving
  // "n-code". Slugs stop at 24 characters: 23 letters plus " b" would be cut right after the
  // hyphen, and that hyphen is dropped too.
  const std::pair<std::string, std::string> cases[] = {
      {"Acme Brand 2025!", "acme-brand-2025"},
      {"\xC3\x9Cn\xC3\xAF"
       "code",
       "n-code"},
      {"!!!", "kit"},
      {"", "kit"},
      {std::string(40, 'a'), std::string(24, 'a')},
      {std::string(23, 'a') + " b", std::string(23, 'a')},
  };
  for (const auto& [name, slug] : cases) EXPECT_EQ(kits::slug(name), slug) << name;
}

TEST_F(KitLibraryTest, FreeNamesCountOnFromTheStem) {
  EXPECT_EQ(library_.free_name("  "), "New kit");
  // These kits take up names on purpose. An empty wish becomes "New kit", which is taken, as is
  // "new kit 2" when case is ignored, so the answer is "New kit 3".
  make_kit("new-kit-000001", "New kit");
  make_kit("new-kit-2-000002", "new kit 2");
  make_kit("acme-3-000003", "Acme 3");
  make_kit("acme-1-000004", "Acme 1");
  make_kit("acme--3-000005", "Acme -3");
  // "Acme 3" is taken, so its number is removed and counting starts again at 2, which is free. The
  // 1 in "Acme 1" and the "-3" in "Acme -3" aren't treated as counters, so those names stay whole
  // and get a 2 after them.
  const std::pair<std::string, std::string> cases[] = {
      {"", "New kit 3"}, {" Fresh ", "Fresh"}, {"Acme 3", "Acme 2"}, {"Acme 1", "Acme 1 2"}, {"Acme -3", "Acme -3 2"},
  };
  for (const auto& [wanted, free] : cases) EXPECT_EQ(library_.free_name(wanted), free) << wanted;
}

TEST_F(KitLibraryTest, NameChecksQuoteTheNameAsACommandLineValue) {
  make_kit("my-kit-0a1b2c", "My Kit");
  make_kit("acme-0a1b2d", "Acme");
  // The message shows the existing kit's name as stored but suggests the wanted name, trimmed. It
  // is quoted only where a command line needs it: "my kit" has a space, ACME doesn't.
  EXPECT_EQ(error_text(library_.check_name_free(" my kit ", std::nullopt).error()),
            "invalid: There's already a kit called \"My Kit\" (my-kit-0a1b2c). To save a new version of that kit, "
            "use --kit \"my kit\" (kit in MCP); to make another kit, give it another name.");
  EXPECT_EQ(error_text(library_.check_name_free("ACME", std::nullopt).error()),
            "invalid: There's already a kit called \"Acme\" (acme-0a1b2d). To save a new version of that kit, use "
            "--kit ACME (kit in MCP); to make another kit, give it another name.");
  // A kit may keep its own name, which is what saving a further version relies on.
  EXPECT_TRUE(library_.check_name_free("Acme", std::string("acme-0a1b2d")));
}

TEST_F(KitLibraryTest, WritesANewKitAndItsNextVersions) {
  write_file(dir_ / "src" / "Brand.ttf", "font");
  write_file(dir_ / "src" / "Other.ttf", "other");
  KitDraft draft;
  draft.name = "  Acme  ";
  // Two sources aim at the same target path, to pin down which one is kept. The name has spaces
  // around it to show that it is trimmed.
  draft.files = {{dir_ / "src" / "Brand.ttf", "fonts/Brand.ttf"}, {dir_ / "src" / "Other.ttf", "fonts/Brand.ttf"}};
  draft.made_from = "Launch";
  auto first = library_.write(draft, std::nullopt);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->manifest.name, "Acme");
  EXPECT_EQ(first->manifest.version, 1);
  EXPECT_EQ(first->manifest.madeFrom, "Launch");
  // "acme-" is 5 characters and the suffix 6 hex digits, 11 together. The suffix is random, so
  // only its length and alphabet can be checked.
  ASSERT_EQ(first->manifest.id.size(), 11u);
  EXPECT_EQ(first->manifest.id.substr(0, 5), "acme-");
  EXPECT_EQ(first->manifest.id.find_first_not_of("0123456789abcdef", 5), std::string::npos);
  const std::string id = first->manifest.id;
  // The folders exist even though the draft has only a font.
  for (const char* folder : {"fonts", "logos", "images"}) EXPECT_TRUE(fs::is_directory(first->folder / folder));
  std::ifstream font(first->folder / "fonts" / "Brand.ttf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(font), {}), "font");  // the first entry wins
  EXPECT_EQ(library_.ids(), std::vector<std::string>{id});

  // A version numbered after the highest, keeping the kit's name when the draft has none.
  fs::create_directories(library_.version_folder(id, 7));
  // Version 7 is put in by hand to leave a gap after 1. The next write must give 8, one above the
  // highest, and not fill in 2.
  write_file(library_.version_folder(id, 7) / "kit.json",
             fmt::format(R"({{"id":"{}","name":"Acme","version":7}})", id));
  draft.name = "";
  draft.files.clear();
  // Here the kit is given by its name in another case, not by its ID.
  auto next = library_.write(draft, std::string("acme"));
  ASSERT_TRUE(next) << next.error().message;
  EXPECT_EQ(next->manifest.version, 8);
  EXPECT_EQ(next->manifest.name, "Acme");
  // The kit folder's own kit.json has to follow the newest version.
  EXPECT_EQ(library_.manifest(id)->version, 8);

  // Renaming to another case of its own name passes; to another kit's name does not.
  make_kit("beta-000001", "Beta");
  draft.name = "ACME";
  // This write succeeds and becomes version 9. The two refused ones after it must not use up a
  // number, which the list of 1, 7, 8 and 9 confirms.
  EXPECT_TRUE(library_.write(draft, id));
  draft.name = "beta";
  EXPECT_EQ(library_.write(draft, id).error().code, "invalid");
  draft.name = "Beta";
  EXPECT_EQ(library_.write(draft, std::nullopt).error().code, "invalid");
  EXPECT_EQ(library_.versions(id), (std::vector<std::int64_t>{1, 7, 8, 9}));
  EXPECT_TRUE(staging_left(id).empty());
}

TEST_F(KitLibraryTest, AFailedVersionLeavesNothingBehind) {
  make_kit("acme-000001", "Acme");
  write_file(dir_ / "a.png", "a");
  fs::create_symlink(dir_ / "a.png", dir_ / "link.png");
  struct Case {
    std::vector<std::pair<fs::path, std::string>> files;
    std::string code;
  } cases[] = {
      {{{dir_ / "a.png", "logos/a.png"}, {dir_ / "missing.png", "logos/missing.png"}}, "internalError"},
      {{{dir_ / "a.png", "logos/../../escape.png"}}, "badRequest"},
      {{{dir_ / "a.png", "/etc/escape.png"}}, "badRequest"},
      {{{dir_ / "link.png", "logos/link.png"}}, "badRequest"},
  };
  for (const Case& c : cases) {
    KitDraft draft;
    draft.files = c.files;
    auto written = library_.write(draft, std::string("acme-000001"));
    ASSERT_FALSE(written) << c.files.back().second;
    EXPECT_EQ(written.error().code, c.code) << written.error().message;
    EXPECT_EQ(library_.versions("acme-000001"), std::vector<std::int64_t>{1});
    EXPECT_TRUE(staging_left("acme-000001").empty());
  }
  EXPECT_FALSE(fs::exists(library_.kit_folder("acme-000001") / "escape.png"));
}

TEST_F(KitLibraryTest, TwoWritersRacingForOneNumberLeaveOneWinner) {
  make_kit("acme-000001", "Acme");
  // Both writers count version 2 before either publishes: the second one's version folder is put in place
  // by the first, so exactly one of them may take it.
  int refused = 0;
  // A single round might not overlap, so the race is repeated. Versions pile up from round to
  // round, which lets the last check look for gaps across the whole run.
  for (int round = 0; round < 20; ++round) {
    // Each thread fills only its own slot, so the results need no lock; they are read after both
    // threads have been joined.
    std::optional<Result<KitVersion, ServiceError>> results[2];
    std::thread writers[2];
    std::atomic<int> ready{0};
    for (int w = 0; w < 2; ++w) {
      writers[w] = std::thread([&, w] {
        // Each writer reports in and waits for the other, so both start their write at nearly the
        // same moment.
        ready.fetch_add(1);
        while (ready.load() < 2) std::this_thread::yield();
        KitDraft draft;
        draft.name = "Acme";
        results[w] = library_.write(draft, std::string("acme-000001"));
      });
    }
    for (auto& t : writers) t.join();
    int won = 0;
    for (auto& r : results) {
      if (*r) {
        ++won;
      } else {
        ++refused;
        EXPECT_EQ(r->error().code, "invalid");
        EXPECT_NE(r->error().message.find("was written by someone else meanwhile; save again."), std::string::npos)
            << r->error().message;
      }
    }
    // Both may win a round when their writes don't overlap, as they then take two numbers in turn.
    // So the test asks for at least one winner and not exactly one.
    EXPECT_GE(won, 1);
    EXPECT_TRUE(staging_left("acme-000001").empty());
  }
  // Started together, the writers count the same number in almost every round; a run in which no round
  // raced would have tested nothing, so it fails.
  EXPECT_GT(refused, 0);
  // Every published number was taken by exactly one writer, counted without gaps.
  const auto numbers = library_.versions("acme-000001");
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<std::int64_t>(i + 1));
}

TEST_F(KitLibraryTest, UsesMoveTheRecordedPlaceToTheEnd) {
  make_kit("acme-000001", "Acme");
  EXPECT_TRUE(library_.uses("acme-000001").empty());
  ASSERT_TRUE(library_.record_use("acme-000001", 1, "Launch", "/p/launch.vantle"));
  ASSERT_TRUE(library_.record_use("acme-000001", 1, "Launch", "/q/launch.vantle"));
  // Same place as the first call, with a newer version. Entries are told apart by path and not by
  // project name, so this one moves to the end with version 2 and two entries remain, /q before
  // /p.
  ASSERT_TRUE(library_.record_use("acme-000001", 2, "Launch", "/p/launch.vantle"));
  const auto uses = library_.uses("acme-000001");
  ASSERT_EQ(uses.size(), 2u);
  EXPECT_EQ(uses[0].path, "/q/launch.vantle");
  EXPECT_EQ(uses[1].path, "/p/launch.vantle");
  EXPECT_EQ(uses[1].version, 2);
  EXPECT_EQ(uses[1].appliedAt.size(), 20u);

  const fs::path file = library_.kit_folder("acme-000001") / "uses.json";
  // One entry without a path empties the whole list, not just itself. A single object where an
  // array belongs, and text that isn't JSON, also read as no uses.
  const std::pair<std::string, std::size_t> shapes[] = {
      {R"([{"path":"/p","version":1}])", 1},
      {R"([{"path":"/p","version":1},{"version":2}])", 0},
      {R"({"path":"/p","version":1})", 0},
      {"not json", 0},
  };
  for (const auto& [text, count] : shapes) {
    write_file(file, text);
    EXPECT_EQ(library_.uses("acme-000001").size(), count) << text;
  }
  // The file holds "not json" from the last shape. Recording starts again from the empty list, so
  // one entry results and the call doesn't fail.
  ASSERT_TRUE(library_.record_use("acme-000001", 3, "Other", "/r/other.vantle"));
  EXPECT_EQ(library_.uses("acme-000001").size(), 1u);
}

}  // namespace
}  // namespace corvelin
