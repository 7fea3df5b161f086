#include "api/media_intake/media_folder_scan.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/files/fingerprint.h"

namespace corvelin::media_scan {
namespace {

namespace fs = std::filesystem;
using project_folder::ProjectFolder;

// Probes any file but one holding "bad"; the item is named after the stored path.
class CountingJobs final : public ScanJobs {
 public:
  Result<media_scanner::ProbedFile, std::string> probe_scanned(const fs::path& file, const std::string& stored,
                                                               const std::optional<MediaItem>& known) override {
    probed.push_back(stored);
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    if (text == "bad") return unexpected(std::string("no playable audio or video yet"));
    media_scanner::ProbedFile out;
    // A known item keeps its id, while a new file gets "new:" and its path, so an id in the report
    // shows where the item came from.
    out.item = MediaItem::with_id(known ? known->id : "new:" + stored, stored, MediaKind::video, MediaRole::other);
    out.previous = known;
    // The fingerprint is the real one of the file's content; the scan needs it to recognise a
    // moved file.
    if (auto print = fingerprint::Fingerprint::compute(file)) out.fingerprint = *print;
    return out;
  }
  bool is_decodable(const fs::path&) override { return true; }
  void finish_scan(media_scanner::ScanReport& report, const std::vector<media_scanner::ProbedFile>& files,
                   const ProjectFolder&) override {
    finished = files.size();
    report.notes.push_back("finished");
  }

  std::vector<std::string> probed;
  std::size_t finished = 0;
};

class MediaFolderScanTest : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together give each test a folder of its own, even when several run
    // at once. Clearing it first removes what an aborted run may have left.
    dir_ = fs::temp_directory_path() / ("corvelin-scan-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(std::string_view relative, std::string_view text = "x") {
    // ofstream makes no folders, so the parents must exist before the file is opened.
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    for (const fs::path& p : media_files_of(dir_)) out.push_back(p.lexically_relative(dir_).string());
    return out;
  }
  // These items carry no fingerprint unless a test adds one, so the scan can't reuse them and has
  // to probe their files.
  static MediaItem item(std::string id, std::string path) {
    return MediaItem::with_id(std::move(id), std::move(path), MediaKind::video, MediaRole::other);
  }

  fs::path dir_;
};

TEST_F(MediaFolderScanTest, WalkFindsMediaFilesOnlyWhereItShouldLook) {
  // "Deck.KeY" shows that package extensions match in any case, and "v1.2" that a dot alone makes
  // no package. The uppercase ".MOV" still counts as media.
  for (const char* f :
       {"B/a.mov", "A/z.mov", "A.mov", "A/sub/CLIP.MOV", "notes.txt", ".hidden.mov", ".cache/x.mov", "Deck.KeY/x.mov",
        "Tool.bundle/x.mov", "node_modules/x.mov", "exports/x.mov", "v1.2/x.mov", "plain/x.png"})
    write(f);
  // Of the three links only the one to a media file is listed. Following the folder link would
  // list x.png twice, and the broken link has no file behind it.
  fs::create_symlink(dir_ / "A" / "z.mov", dir_ / "link.mp4");
  fs::create_symlink(dir_ / "plain", dir_ / "folder link");
  fs::create_symlink(dir_ / "nowhere.mov", dir_ / "broken.mov");
  EXPECT_EQ(listed(), (std::vector<std::string>{"A.mov", "A/sub/CLIP.MOV", "A/z.mov", "B/a.mov", "link.mp4",
                                                "plain/x.png", "v1.2/x.mov"}));
}

TEST_F(MediaFolderScanTest, EmptyOrUnreadableFolderStillExaminesItemsElsewhere) {
  // A sibling of the test folder, so the walk can't reach it and TearDown does not remove it; the
  // test deletes it itself.
  const fs::path outside = dir_.parent_path() / (dir_.filename().string() + "-outside.mov");
  std::ofstream(outside) << "x";
  CountingJobs jobs;
  // This folder is never made, so the walk yields nothing and only the pass over the remaining
  // items can find med_out.
  const ProjectFolder folder = ProjectFolder::create(dir_ / "no such folder");
  const auto report = scan_report(jobs, folder, {item("med_out", outside.string()), item("med_gone", "gone.mov")});
  ASSERT_EQ(report.media.size(), 1u);
  EXPECT_EQ(report.media[0].id, "med_out");
  ASSERT_EQ(report.missing.size(), 1u);
  EXPECT_EQ(report.missing[0].id, "med_gone");
  EXPECT_EQ(report.notes, std::vector<std::string>{"finished"});
  fs::remove(outside);
}

TEST_F(MediaFolderScanTest, MovedFileIsFoundByFingerprintAndSecondItemOnOneFileIsMissing) {
  write("new/moved.mov", "the moved take");
  write("shared.mov", "shared");
  write("img/IMG_1.HEIC");
  write("img/IMG_1.MOV");
  write("broken.mov", "bad");
  write("orphan.mov", "bad");
  // Taken from the file at its new place and given to an item that still names the old path, so
  // only the content links the two.
  auto print = fingerprint::Fingerprint::compute(dir_ / "new" / "moved.mov");
  ASSERT_TRUE(print.has_value());
  MediaItem moved = item("med_moved", "old/moved.mov");
  moved.fingerprint = print->text();
  MediaItem live = item("med_live", "img/IMG_1.HEIC");
  live.kind = MediaKind::image;
  live.livePhotoVideo = "img/IMG_1.MOV";

  CountingJobs jobs;
  // "shared.mov" and "./shared.mov" come to the same stored path. The first item in the list
  // claims the file, which leaves med_second missing although its file exists.
  const auto report = scan_report(jobs, ProjectFolder::create(dir_),
                                  {moved, item("med_first", "shared.mov"), item("med_second", "./shared.mov"), live,
                                   item("med_broken", "broken.mov")});
  std::vector<std::string> ids;
  for (const MediaItem& m : report.media) ids.push_back(m.id + "=" + m.path);
  // The Live Photo's video is no file of its own; the unreadable file keeps its item, the unreadable
  // file without one is only skipped.
  EXPECT_EQ(ids, (std::vector<std::string>{"med_broken=broken.mov", "med_live=img/IMG_1.HEIC",
                                           "med_moved=new/moved.mov", "med_first=shared.mov"}));
  // new/moved.mov has no item under its own path, so it is probed as new and then takes the id of
  // med_moved, which also leaves the missing list.
  ASSERT_EQ(report.relinked.size(), 1u);
  EXPECT_EQ(report.relinked[0], (media_scanner::RenamedMedia{"med_moved", "old/moved.mov", "new/moved.mov"}));
  ASSERT_EQ(report.missing.size(), 1u);
  EXPECT_EQ(report.missing[0].id, "med_second");
  // Both bad files are listed as skipped, in path order, whether or not an item claims them.
  EXPECT_EQ(report.skipped,
            (std::vector<media_scanner::SkippedMedia>{{"broken.mov", "no playable audio or video yet"},
                                                      {"orphan.mov", "no playable audio or video yet"}}));
  // Six files lie in the folder. The Live Photo's video and the orphan drop out, while the
  // unreadable broken.mov still counts because its item is kept: 6 - 2 = 4.
  EXPECT_EQ(jobs.finished, 4u);
}

TEST_F(MediaFolderScanTest, UnchangedCompleteItemIsNotProbedAgain) {
  write("take.mov", "take");
  auto print = fingerprint::Fingerprint::compute(dir_ / "take.mov");
  ASSERT_TRUE(print.has_value());
  MediaItem known = item("med_take", "take.mov");
  known.fingerprint = print->text();
  // Length, width and height are what a video needs to count as complete; without them the
  // matching fingerprint would not be enough.
  known.duration = Time::from_seconds(3);
  known.width = 1920;
  known.height = 1080;
  CountingJobs jobs;
  EXPECT_TRUE(std::holds_alternative<Reused>(examine(jobs, dir_ / "take.mov", "take.mov", known)));
  known.height.reset();  // incomplete: probed
  EXPECT_TRUE(std::holds_alternative<Probed>(examine(jobs, dir_ / "take.mov", "take.mov", known)));
  // A single entry shows that the first examine never reached the probe.
  EXPECT_EQ(jobs.probed, std::vector<std::string>{"take.mov"});
}

}  // namespace
}  // namespace corvelin::media_scan
