// Where a project stands with its kit, and the backups a kit update leaves.
#include "api/kits/kit_status.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "api/kits/kit_update_backup.h"
#include "core/files/local_clock.h"
#include "core/json/writer.h"
#include "core/project_store/project_file.h"

namespace corvelin::kits {
namespace {

namespace fs = std::filesystem;

// Each test gets an empty temp folder of its own. The library path inside it isn't created here,
// so the library holds no kit until make_kit writes one.
class KitStatusTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvelin-kit-status-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    library_ = KitLibrary(dir_ / "kits");
  }
  void TearDown() override { fs::remove_all(dir_); }
  static void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A kit whose kit.json names `newest`, with version folders 1 to `folders`.
  void make_kit(std::int64_t newest, std::int64_t folders) {
    // Calling this again replaces the kit's manifest but keeps the version folders already made.
    // That is how a manifest can end up ahead of its folders.
    write_file(library_.kit_folder("acme") / "kit.json",
               fmt::format(R"({{"id":"acme","name":"Acme","version":{}}})", newest));
    for (std::int64_t n = 1; n <= folders; ++n)
      write_file(library_.version_folder("acme", n) / "kit.json",
                 fmt::format(R"({{"id":"acme","name":"Acme","version":{}}})", n));
  }
  // Links a project to a version through metadata alone. No pin is written to disk, and the status
  // needs none when it gets no folder.
  static Project on_version(std::int64_t version) {
    Project project = Project::create("Launch");
    KitRef link{"acme", "Acme", version, KitRef::pinned_path("acme", version), {}, "", std::nullopt};
    project.metadata[std::string(kKitMetadataKey)] = link.metadata_value();
    return project;
  }

  fs::path dir_;
  KitLibrary library_{fs::path()};
};

TEST_F(KitStatusTest, NewerVersions) {
  // A project without a kit link has no status at all, even with a library at hand.
  EXPECT_FALSE(KitStatus::of(Project::create("Plain"), &library_, std::nullopt));
  // The kit is missing from the library: the status still says what the project follows.
  auto missing = KitStatus::of(on_version(2), &library_, std::nullopt);
  ASSERT_TRUE(missing);
  EXPECT_EQ(to_compact(missing->to_json()), R"({"id":"acme","name":"Acme","version":2})");

  make_kit(3, 3);
  struct Case {
    std::int64_t on;
    std::optional<std::int64_t> newer;
  };
  // The library is at 3: a project on 3 is level, one on 2 is offered 3, and one on 5 is ahead and
  // offered nothing.
  for (const Case& c : {Case{3, std::nullopt}, Case{2, 3}, Case{5, std::nullopt}}) {
    const auto status = KitStatus::of(on_version(c.on), &library_, std::nullopt);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->newer, c.newer) << c.on;
  }
  EXPECT_EQ(to_compact(KitStatus::of(on_version(2), &library_, std::nullopt)->to_json()),
            R"({"id":"acme","name":"Acme","newer":3,"version":2})");
  // The library does hold version 3, so an empty `newer` here shows that a null library skips the
  // lookup.
  EXPECT_FALSE(KitStatus::of(on_version(2), nullptr, std::nullopt)->newer);

  // Versions 1 to 3 keep their folders, yet a project on 2 is not offered 3 instead: only the
  // version the manifest names is considered.
  make_kit(4, 3);  // kit.json names a version whose folder isn't there
  EXPECT_FALSE(newer_version(on_version(2), library_));
}

TEST_F(KitStatusTest, BackupsTakeTheNextFreeName) {
  // No project is saved at this path; write_backup uses it only to work out the backup's folder,
  // name and extension.
  const fs::path file = dir_ / "Launch" / "Launch.vantle";
  const Project project = Project::create("Launch");
  // All three backups share one time, so their names would be the same and the numbering has to
  // tell them apart.
  const Date when = Date::now();
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    // 7 is the project's revision, which must come back when the backup is loaded, and 5 is the
    // kit version that goes into the name.
    const auto written = write_backup(project, 7, file, 5, when);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(written->parent_path(), backup_folder(file));
    names.push_back(written->filename().string());
    const auto loaded = ProjectFile::load(*written);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->second, 7);
  }
  const std::string base = "Launch " + backup_stamp(when) + " before kit v5";
  // The first backup carries no number and the second starts at 2.
  EXPECT_EQ(names, (std::vector<std::string>{base + ".vantle", base + " 2.vantle", base + " 3.vantle"}));

  // Backups can't be written where the state folder can't be made.
  write_file(dir_ / "blocked", "a file, not a folder");
  EXPECT_FALSE(write_backup(project, 1, dir_ / "blocked" / "Launch.vantle", 5, when));
}

}  // namespace
}  // namespace corvelin::kits
