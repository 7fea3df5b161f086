/*
 * Checks the search for moved media against real files, folders and symbolic links in a temporary
 * folder. A test writes a small tree, makes items whose stored paths lead nowhere, and compares
 * what comes back with the file expected. Most go through search, which joins the walk, the index
 * and the choice among candidates; collect, stored_path, missing and commands are also called
 * directly where one rule can be seen alone. Expected paths are relative for files inside "proj"
 * and absolute for files outside it.
 */
#include "api/media_intake/relink.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/commands/command_args.h"
#include "core/files/fingerprint.h"
#include "core/json/writer.h"

namespace corvelin::media_relinker {
namespace {

namespace fs = std::filesystem;
using project_folder::ProjectFolder;

// Gives a test its own tree, with "proj" as the project folder and its siblings as places outside
// the project.
class RelinkSearchTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes running side by side out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("corvelin-relink-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "proj");
  }
  // remove_all deletes a symbolic link itself and not what it points to, so the link loop made by
  // one test is no trouble here.
  void TearDown() override { fs::remove_all(dir_); }

  void write(const fs::path& relative, std::string_view text) {
    fs::create_directories((dir_ / relative).parent_path());
    // Binary mode keeps the bytes exactly as given, since one test takes a fingerprint of them.
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }
  ProjectFolder folder() const { return ProjectFolder::create(dir_ / "proj"); }
  // The item has no fingerprint, so by itself it can be matched by file name alone; a test that
  // needs a fingerprint or a Live Photo video sets it afterwards.
  static MediaItem item(std::string id, std::string path) {
    return MediaItem::with_id(std::move(id), std::move(path), MediaKind::video, MediaRole::broll);
  }
  std::string at(std::string_view relative) const { return (dir_ / relative).string(); }

  fs::path dir_;
};

// Seven files lie under "s", yet the outcome must be wholly empty: a passed-over file may not even
// make the item ambiguous. "Deck.KEY" shows that the package ending is compared without regard to
// case.
TEST_F(RelinkSearchTest, PassesOverHiddenPackageAndModuleFoldersButNotWhenGivenDirectly) {
  for (const char* place :
       {"s/.hidden/clip.mov", "s/node_modules/clip.mov", "s/Old.app/clip.mov",
        "s/Photos Library.photoslibrary/clip.mov", "s/Talk.scrivala/clip.mov", "s/Deck.KEY/clip.mov", "s/.clip.mov"})
    write(place, "x");
  const std::vector<MediaItem> items{item("med_c", "gone/clip.mov")};
  EXPECT_EQ(search(items, {dir_ / "s"}, folder()), SearchOutcome{});
  // The package rule holds for folders met inside a walk, not for the folder where the walk
  // starts.
  const SearchOutcome direct = search(items, {dir_ / "s" / "Old.app"}, folder());
  ASSERT_EQ(direct.matches.size(), 1u);
  EXPECT_EQ(direct.matches[0].to, at("s/Old.app/clip.mov"));
  // Folders that merely look like packages are walked.
  write("t/Notes.v2/clip.mov", "x");
  EXPECT_EQ(search(items, {dir_ / "t"}, folder()).matches.size(), 1u);
}

// The second folder contains the first, so the walk meets the same path twice. If the index kept
// both, this item without fingerprint would have two candidates and end up ambiguous.
TEST_F(RelinkSearchTest, OneFileReachedTwiceIsOneCandidate) {
  write("proj/media/take.mov", "x");
  const std::vector<MediaItem> items{item("med_t", "old/take.mov")};
  const SearchOutcome found = search(items, {dir_ / "proj", dir_}, folder());
  ASSERT_EQ(found.matches.size(), 1u);
  EXPECT_EQ(found.matches[0].to, "media/take.mov");
  EXPECT_TRUE(found.ambiguous.empty());
}

// Four files share the name "take.mov" and three have the right content. The fingerprinted item
// takes the first proven one in walk order, while the item without a usable fingerprint has four
// equal candidates and gets none.
TEST_F(RelinkSearchTest, FingerprintPicksTheRightContentInWalkOrder) {
  write("a/take.mov", "other content");
  write("b/take.mov", "right content");
  write("b/z/take.mov", "right content");
  write("c/take.mov", "right content");
  auto print = fingerprint::Fingerprint::compute(dir_ / "b" / "take.mov");
  ASSERT_TRUE(print.has_value());
  // Only the last part of the stored path is looked for, so "take.mov" and "other/take.mov"
  // compete for the same files.
  MediaItem printed = item("med_p", "take.mov");
  printed.fingerprint = print->text();
  MediaItem unparsable = item("med_u", "other/take.mov");
  unparsable.fingerprint = "garbage";  // reads as no fingerprint: several candidates are ambiguous
  const SearchOutcome found = search({printed, unparsable}, {dir_ / "a", dir_ / "c", dir_ / "b"}, folder());
  ASSERT_EQ(found.matches.size(), 1u);
  EXPECT_EQ(found.matches[0].to, at("c/take.mov"));  // the earlier folder of the list
  EXPECT_EQ(found.ambiguous, std::vector<std::string>{"other/take.mov"});

  // Only other content under the name: no match, not ambiguous, left for the then-folders.
  const SearchOutcome none = search_then({printed}, {dir_ / "a"}, {dir_ / "b"}, folder());
  // In the first pass "a" offers a single candidate, but a lone candidate is not enough against a
  // fingerprint that disagrees. The second pass then finds "b/take.mov" before "b/z/take.mov",
  // because "take.mov" sorts before "z".
  ASSERT_EQ(none.matches.size(), 1u);
  EXPECT_EQ(none.matches[0].to, at("b/take.mov"));
  // An ambiguous item without fingerprint is not searched for again.
  EXPECT_TRUE(
      search_then({item("med_n", "take.mov")}, {dir_ / "a", dir_ / "b"}, {dir_ / "c"}, folder()).matches.empty());
}

// The video is looked for beside the picture that was found, under the name it had before. A
// picture without its video is still matched.
TEST_F(RelinkSearchTest, LivePhotoVideoFollowsWhenItLiesBesideThePicture) {
  write("new/IMG_1.HEIC", "x");
  write("new/IMG_1.MOV", "x");
  write("lone/IMG_2.HEIC", "x");
  MediaItem with_video = item("med_1", "old/IMG_1.HEIC");
  with_video.livePhotoVideo = "old/IMG_1.MOV";
  MediaItem without = item("med_2", "old/IMG_2.HEIC");
  without.livePhotoVideo = "old/IMG_2.MOV";
  const SearchOutcome found = search({with_video, without}, {dir_ / "new", dir_ / "lone"}, folder());
  ASSERT_EQ(found.matches.size(), 2u);
  EXPECT_EQ(found.matches[0].live_photo_video, at("new/IMG_1.MOV"));
  // "lone" holds no IMG_2.MOV, so the match carries the picture alone.
  EXPECT_FALSE(found.matches[1].live_photo_video);

  const std::vector<EditCommand> made = commands(found.matches);
  ASSERT_EQ(made.size(), 2u);
  const auto& first = std::get<UpdateMediaArgs>(made[0].value);
  EXPECT_EQ(first.mediaID, "med_1");
  // The whole patch is compared as text, so a field added to it by mistake fails here too.
  EXPECT_EQ(to_compact(first.patch.to_json()),
            "{\"livePhotoVideo\":\"" + at("new/IMG_1.MOV") + "\",\"path\":\"" + at("new/IMG_1.HEIC") + "\"}");
  // Without a found video the key is left out altogether rather than written as null.
  EXPECT_EQ(to_compact(std::get<UpdateMediaArgs>(made[1].value).patch.to_json()),
            "{\"path\":\"" + at("lone/IMG_2.HEIC") + "\"}");
}

// "loop" points back to its own parent, so a walk that followed folder links would circle until
// its budget ran out.
TEST_F(RelinkSearchTest, LinksToFilesCountLinksToFoldersAreNotFollowed) {
  write("real/clip.mov", "x");
  fs::create_directories(dir_ / "s");
  fs::create_symlink(dir_ / "real", dir_ / "s" / "folder link");
  fs::create_symlink(dir_ / "s", dir_ / "s" / "loop");
  const std::vector<MediaItem> items{item("med_c", "gone/clip.mov")};
  EXPECT_TRUE(search(items, {dir_ / "s"}, folder()).matches.empty());
  fs::create_symlink(dir_ / "real" / "clip.mov", dir_ / "s" / "clip.mov");
  const SearchOutcome found = search(items, {dir_ / "s"}, folder());
  ASSERT_EQ(found.matches.size(), 1u);
  // The path stored is that of the link, not of the file it points to.
  EXPECT_EQ(found.matches[0].to, at("s/clip.mov"));
}

// "alias/media/take.mov" does not begin with the project folder's path; only resolving the link
// shows that it lies inside. "elsewhere.mov" is never created, so the function must also cope with
// a path that has no file.
TEST_F(RelinkSearchTest, StoredRelativeWhenInsideTheProjectThroughALink) {
  write("proj/media/take.mov", "x");
  fs::create_symlink(dir_ / "proj", dir_ / "alias");
  EXPECT_EQ(stored_path(dir_ / "alias" / "media" / "take.mov", folder()), "media/take.mov");
  EXPECT_EQ(stored_path(dir_ / "elsewhere.mov", folder()), at("elsewhere.mov"));
}

// The entry that brings the budget to 0 is no longer indexed. With 3, "1.mov" leaves 2, "2.mov"
// leaves 1 and "3.mov" leaves 0, so two names are indexed; it takes 4 to index all three.
TEST_F(RelinkSearchTest, BudgetStopsTheWalkAcrossFolders) {
  write("a/1.mov", "x");
  write("a/2.mov", "x");
  write("b/3.mov", "x");
  const std::set<std::string> names{"1.mov", "2.mov", "3.mov"};
  struct Case {
    std::int64_t budget;
    std::vector<std::string> indexed;
  };
  for (const Case& c : {Case{3, {"1.mov", "2.mov"}}, Case{2, {"1.mov"}}, Case{4, {"1.mov", "2.mov", "3.mov"}}}) {
    NameIndex index;
    // One counter is handed to both walks, which is what makes the limit hold across folders
    // instead of for each one.
    std::int64_t budget = c.budget;
    collect(names, dir_ / "a", index, budget);
    collect(names, dir_ / "b", index, budget);
    std::vector<std::string> indexed;
    for (const auto& [name, paths] : index) indexed.push_back(name);
    EXPECT_EQ(indexed, c.indexed) << c.budget;
  }
}

// A folder bearing the item's name counts as missing, while a link to a regular file counts as
// present.
TEST_F(RelinkSearchTest, MissingMeansNoRegularFileThere) {
  write("proj/here.mov", "x");
  fs::create_directories(dir_ / "proj" / "folder.mov");
  fs::create_symlink(dir_ / "proj" / "here.mov", dir_ / "proj" / "link.mov");
  const std::vector<MediaItem> gone = missing(
      {item("med_1", "here.mov"), item("med_2", "folder.mov"), item("med_3", "link.mov"), item("med_4", "nowhere.mov")},
      folder());
  ASSERT_EQ(gone.size(), 2u);
  EXPECT_EQ(gone[0].id, "med_2");
  EXPECT_EQ(gone[1].id, "med_4");
}

}  // namespace
}  // namespace corvelin::media_relinker
