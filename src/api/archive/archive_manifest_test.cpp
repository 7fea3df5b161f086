/*
 * Runs manifests through real files in a temporary folder, since load and write depend on what the
 * disk holds. The fixture gives each test its own empty folder; a test puts text or a folder at
 * "archive.json" where it needs one, then checks the loaded value, the written bytes or the error.
 * Merging by folded path is checked in memory.
 */
#include "api/archive/archive_manifest.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// Its oddities are what the tests rely on: an unknown key "later" in the run, a version other than
// the default 1, dates with and without fractions, a null "modified", and two files whose paths
// differ only in letter case, just one of them with a hash.
constexpr std::string_view kManifest = R"({
  "vantleArchive": 7,
  "project": {"id": "prj_1", "name": "Demo", "file": "Demo.vantle"},
  "updated": "2025-01-02T03:04:05Z",
  "runs": [{"date": "2025-01-02T03:04:05.250Z", "mode": "archive", "from": "/p", "to": "/a", "machine": "m",
            "user": "u", "vantle": "0.1.0", "complete": false, "collected": 2, "copiedFiles": 1,
            "copiedBytes": 10, "reusedFiles": 0, "missing": 1, "withCache": false, "later": true}],
  "files": [{"path": "media/video/take 1.mov", "original": "/in/take 1.mov", "kind": "media", "bytes": 10,
             "modified": null, "archived": "2025-01-02T03:04:06Z"},
            {"path": "MEDIA/VIDEO/TAKE 1.MOV", "original": "/in/again.mov", "kind": "media", "bytes": 11,
             "sha256": "ab", "modified": "2024-12-31T00:00:00.5Z", "archived": "2025-01-02T03:04:06Z"}],
  "missing": [{"path": "/gone.mov", "kind": "media", "usedBy": ["clip c1"], "clips": 1}]
})";

class ArchiveManifestTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time in separate folders;
    // removing first clears what a killed run may have left under the same name.
    dir_ = fs::temp_directory_path() / ("corvelin-manifest-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void put(std::string_view text) { std::ofstream(dir_ / "archive.json", std::ios::binary) << text; }
  std::string read() {
    std::ifstream in(dir_ / "archive.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  ArchiveManifest loaded() {
    auto m = ArchiveManifest::load(dir_);
    // EXPECT and not ASSERT, since ASSERT returns without a value and so can't be used here; after
    // a failure the test goes on with an empty manifest.
    EXPECT_TRUE(m.has_value() && m->has_value());
    return m.has_value() && m->has_value() ? **m : ArchiveManifest{};
  }
  static ArchiveManifestEntry at(std::string path, std::int64_t bytes) {
    return ArchiveManifestEntry{std::move(path), "/in", ArchivedKind::media, bytes, std::nullopt, std::nullopt, Date{}};
  }

  fs::path dir_;
};

TEST_F(ArchiveManifestTest, NoFileMeansNoManifest) {
  EXPECT_EQ(ArchiveManifest::load(dir_).value(), std::nullopt);
  EXPECT_EQ(ArchiveManifest::load(dir_ / "not there").value(), std::nullopt);
}

TEST_F(ArchiveManifestTest, AnythingElseAtTheNameIsRefused) {
  const std::string message = (dir_ / "archive.json").string() +
                              " isn't an engine archive manifest, so the archive won't write over it. Rename it and "
                              "try again.";
  std::string without_missing(kManifest);
  without_missing.replace(without_missing.find("\"missing\": [{"), 9, "\"gone\":");
  std::string bad_date(kManifest);
  // The first match is "updated", as the run's date carries a fraction; the text stays valid JSON
  // and is refused for the date alone.
  bad_date.replace(bad_date.find("2025-01-02T03:04:05Z"), 20, "yesterday");
  for (const std::string& text : {std::string(), std::string("[]"), std::string("{"), without_missing, bad_date}) {
    put(text);
    auto m = ArchiveManifest::load(dir_);
    ASSERT_FALSE(m.has_value()) << text;
    EXPECT_EQ(m.error().code, "invalid");
    EXPECT_EQ(m.error().message, message);
  }
  // A folder at the name counts as something there, so the answer is "invalid" and not none. The
  // file has to go first, as a folder can't be created over it.
  fs::remove(dir_ / "archive.json");
  fs::create_directory(dir_ / "archive.json");
  EXPECT_EQ(ArchiveManifest::load(dir_).error().message, message);
}

TEST_F(ArchiveManifestTest, ReadsWhatItWillWriteBackTheSame) {
  put(kManifest);
  const ArchiveManifest m = loaded();
  EXPECT_EQ(m.vantleArchive, 7);
  ASSERT_EQ(m.files.size(), 2u);
  EXPECT_FALSE(m.files[0].modified);  // null reads as none
  // Two entries of one folded path, as read from disk: the later answers.
  EXPECT_EQ(m.entry("Media/Video/Take 1.mov")->original, "/in/again.mov");
  EXPECT_FALSE(m.entry("media/other.mov"));

  ASSERT_TRUE(m.write(dir_).has_value());
  const std::string written = read();
  EXPECT_EQ(written.back(), '\n');
  // A date read without a fraction is written with three digits of milliseconds.
  EXPECT_NE(written.find("\"updated\" : \"2025-01-02T03:04:05.000Z\""), std::string::npos) << written;
  EXPECT_EQ(written.find("\"later\""), std::string::npos);
  EXPECT_EQ(written.find("\"modified\" : null"), std::string::npos);
  EXPECT_EQ(written.find("\"sha256\""), written.rfind("\"sha256\""));  // only the entry that had one
  EXPECT_EQ(loaded(), m);
  ASSERT_TRUE(loaded().write(dir_).has_value());
  EXPECT_EQ(read(), written);
  // The temporary went with the rename.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(ArchiveManifestTest, RecordMergesByFoldedPathInPlace) {
  ArchiveManifest m;
  m.files = {at("media/video/take 1.mov", 1), at("b.mov", 2)};
  // The first entry replaces the 1-byte one, spelling included; "c.mov" is appended, and "C.MOV"
  // must then find it, so a call has to see what it has itself just added.
  m.record({at("Media/Video/Take 1.mov", 3), at("c.mov", 4), at("C.MOV", 5)});
  ASSERT_EQ(m.files.size(), 3u);
  EXPECT_EQ(m.files[0], at("Media/Video/Take 1.mov", 3));
  EXPECT_EQ(m.files[1].path, "b.mov");
  EXPECT_EQ(m.files[2], at("C.MOV", 5));  // the second of two given at once, in the first's place
  // Full case folding, beyond ASCII.
  m.record({at("ÉTÉ.mov", 6), at("été.mov", 7)});
  EXPECT_EQ(m.files.size(), 4u);
  EXPECT_EQ(m.entry("ÉTÉ.MOV")->bytes, 7);
}

TEST_F(ArchiveManifestTest, WriteFailsWithoutTouchingAnything) {
  ArchiveManifest m;
  EXPECT_FALSE(m.write(dir_ / "no such folder").has_value());
  // A file can't be renamed over a folder, so the last step of this write can't succeed; the count
  // of one at the end shows that no temporary is left behind.
  fs::create_directory(dir_ / "archive.json");
  const auto into_folder = m.write(dir_);
  ASSERT_FALSE(into_folder.has_value());
  EXPECT_EQ(into_folder.error().code, "internalError");
  EXPECT_TRUE(fs::is_directory(dir_ / "archive.json"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace corvelin
