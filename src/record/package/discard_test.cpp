/*
 * Checks which folder is moved, what is rewritten and which error comes back when a sitting is
 * thrown away. Each case builds a small package or a loose folder in a scratch place, discards or
 * moves it, and reads the files from both ends of the move. Most cases use a replacement trash
 * inside the scratch folder; the last goes through the user's bin in a scratch home.
 */
#include "record/package/discard.h"

#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "record/package/testing/test_sittings.h"

namespace corvelin::record {
namespace {

namespace fs = std::filesystem;
using format::PrompterProjectLayout;

// Passed in as the current time, so the test can compare the project's modification date exactly.
const Date kNow{763'050'000};

class Discarding : public ::testing::Test {
 protected:
  testing_support::ScratchFolder scratch_{"discard"};
  // Two levels that don't exist at the start, so the first move has to create the folder with its
  // parent. Declared after scratch_, from which it is built, because members are initialised in
  // order of declaration.
  fs::path trash_ = scratch_ / "Trash/nested";
  fs::path package_ = scratch_ / "Talk.scrivala";
};

TEST_F(Discarding, AnInterruptedSittingBesideAFinishedOneGoesAlone) {
  write_sitting(package_, "rec-001", test_manifest("First", Date{0}, Date{1}));
  const fs::path sitting = write_sitting(package_, "rec-002", test_manifest("Second", Date{2}));
  fs::create_directories(package_ / "recordings/.hidden");
  fs::create_directories(package_ / "recordings/take-3");
  // Three references, two of them naming the same folder in different spelling. Just the one
  // spelled the way discarding builds it, "recordings/" plus the folder's name, is to be dropped.
  const auto before = write_project(package_, {"recordings/rec-001", "recordings/rec-002", "recordings/./rec-002"});
  write_text(PrompterProjectLayout{package_}.project_manifest(), "as it was");

  // The trailing slash is deliberate input: the path has to be standardized before it equals the
  // folder found in the listing, or the sitting would be taken for another one beside itself.
  auto discarded = discard_interrupted(package_ / "recordings/rec-002/", trash_, kNow);
  ASSERT_TRUE(discarded) << discarded.error().message;
  EXPECT_EQ(*discarded, (Discarded{sitting, false}));
  EXPECT_FALSE(fs::exists(sitting));
  // The bytes in the trash match the manifest as first written, so the move changed nothing in the
  // sitting.
  EXPECT_EQ(read_text(trash_ / "rec-002/manifest.json"),
            format::RecordingManifestCodec::encode(test_manifest("Second", Date{2}), true));

  const auto after = format::PrompterProjectStore::load_metadata(package_);
  ASSERT_TRUE(after);
  std::vector<std::string> dirs;
  for (const auto& reference : *after->recordings) dirs.push_back(reference.dir);
  // Another spelling of the folder is not this sitting's reference.
  EXPECT_EQ(dirs, (std::vector<std::string>{"recordings/rec-001", "recordings/./rec-002"}));
  EXPECT_EQ(after->modified_at, kNow);
  EXPECT_EQ(after->state, before.state);
  // One finished sitting is left: the combined manifest stays as it was.
  EXPECT_EQ(read_text(PrompterProjectLayout{package_}.project_manifest()), "as it was");
}

TEST_F(Discarding, TheOnlySittingTakesItsPackageAlong) {
  const fs::path sitting = write_sitting(package_, "rec-001", test_manifest("Only", Date{2}));
  // Neither a hidden folder nor one without the "rec-" beginning counts as another sitting, so the
  // package still moves whole.
  fs::create_directories(package_ / "recordings/.rec-002");
  fs::create_directories(package_ / "recordings/notes");
  write_project(package_, {"recordings/rec-001"});
  const std::string project = read_text(PrompterProjectLayout{package_}.project());

  auto discarded = discard_interrupted(sitting, trash_, kNow);
  ASSERT_TRUE(discarded) << discarded.error().message;
  EXPECT_EQ(*discarded, (Discarded{package_, true}));
  EXPECT_FALSE(fs::exists(package_));
  EXPECT_EQ(read_text(trash_ / "Talk.scrivala/project.json"), project);  // not rewritten
}

TEST_F(Discarding, ASittingOutsideAnyPackageMovesAlone) {
  // A parent folder that isn't a package: there is no project.json to update, and the sitting
  // moves by itself.
  const fs::path loose = scratch_ / "Loose/rec-001";
  write_text(loose / "manifest.json", "{}");
  auto discarded = discard_interrupted(loose, trash_, kNow);
  ASSERT_TRUE(discarded) << discarded.error().message;
  EXPECT_EQ(*discarded, (Discarded{loose, false}));

  // Here the folder given is itself named like a package, which is what sets whole_package
  // although no sitting inside it was named.
  const fs::path other = scratch_ / "Other.scrivala";
  write_text(other / "manifest.json", "{}");
  discarded = discard_interrupted(other, trash_, kNow);
  ASSERT_TRUE(discarded);
  EXPECT_TRUE(discarded->whole_package);
}

TEST_F(Discarding, TakenNamesInTheReplacementTrashGetANumber) {
  // Both taken names are empty folders, the one kind of folder a plain rename would silently
  // replace. The third try, "rec-002 3", has to be the one used.
  fs::create_directories(trash_ / "rec-002");
  fs::create_directories(trash_ / "rec-002 2");
  const fs::path sitting = scratch_ / "Loose/rec-002";
  write_text(sitting / "manifest.json", "third");
  ASSERT_TRUE(move_to_trash(sitting, trash_));
  EXPECT_EQ(read_text(trash_ / "rec-002 3/manifest.json"), "third");
  EXPECT_TRUE(fs::is_empty(trash_ / "rec-002"));

  // One row for each way to fail: a source that is gone, a path without a last name, and a trash
  // that can't be created. In the last row the sitting has already been moved away, which doesn't
  // matter, as the trash folder is made before the source is touched.
  const struct {
    fs::path path;
    std::optional<fs::path> trash;
    std::string message;
  } failures[] = {
      {scratch_ / "gone", trash_,
       (scratch_ / "gone").string() + " couldn't be moved to the Trash: No such file or directory"},
      {"/", trash_, "nothing to move to the Trash"},
      {sitting, scratch_ / "Loose/file/below",
       "The Trash can't be reached: " + std::make_error_code(std::errc::not_a_directory).message()},
  };
  // A plain file at this path makes creating "below" beneath it fail. The table holds just paths,
  // so the file may be written after it.
  write_text(scratch_ / "Loose/file", "a file where the Trash would go");
  for (const auto& f : failures) {
    auto moved = move_to_trash(f.path, f.trash);
    ASSERT_FALSE(moved) << f.path;
    EXPECT_EQ(moved.error().message, f.message);
  }
}

TEST(ReplacementTrash, ComesFromTheEnvironment) {
  ScratchHome scratch("replacement-trash");
  scratch.set("CORVELIN_TRASH", std::nullopt);
  // Unset and empty have to give the same answer; otherwise an empty variable would name a folder
  // with an empty path.
  EXPECT_FALSE(replacement_trash());
  scratch.set("CORVELIN_TRASH", "");
  EXPECT_FALSE(replacement_trash());
  scratch.set("CORVELIN_TRASH", "/somewhere/Trash");
  EXPECT_EQ(replacement_trash(), fs::path("/somewhere/Trash"));
}

TEST(UsersTrash, ASittingGoesToTheBinOfTheHomeFolder) {
  ScratchHome scratch("users-trash");
  const fs::path sitting = scratch.root() / "Talk.scrivala/recordings/rec-001";
  write_text(sitting / "manifest.json", "{}");
  // No replacement folder is given, so the move goes to the bin in the scratch home. The package
  // has no project.json, and none is needed when it moves whole.
  auto discarded = discard_interrupted(sitting, std::nullopt, kNow);
  ASSERT_TRUE(discarded) << discarded.error().message;
  EXPECT_TRUE(discarded->whole_package);
  EXPECT_TRUE(fs::exists(scratch.data() / "Trash/files/Talk.scrivala/recordings/rec-001/manifest.json"));
  // The freedesktop bin keeps the moved item under "files" and a record of the same name plus
  // ".trashinfo" under "info", from which it can be put back.
  EXPECT_TRUE(fs::exists(scratch.data() / "Trash/info/Talk.scrivala.trashinfo"));
}

}  // namespace
}  // namespace corvelin::record
