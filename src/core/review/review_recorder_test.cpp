/*
 * Runs a ReviewRecorder against a real ProjectCoordinator and checks three things together: the
 * log in memory, the file on disk and the calls to log observers. The coordinator gets turn_off as
 * its edit function, so a batch from turning_off switches off one clip, a small change that the
 * recorder can find by comparing projects. A folder for each test and a fixed clock keep files and
 * dates predictable.
 */
#include "core/review/review_recorder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"
#include "core/review/review_correspondence.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;

// Clip "a" is at index 0 and "b" at index 1 of the first video track; the tests below reach them
// by these indexes.
Project opened_project() {
  Project p = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 4), media_clip("b", 4, 4)})});
  p.media[0].hasVideo = true;
  p.media[0].duration = sec(60);
  return p;
}

// The one edit these tests commit: the command's marker names the clip to turn off (no marker is added).
Result<void, EditError> turn_off(const EditCommand& command, Project& project, EditContext&) {
  // Any other command, or a marker id that matches no clip, leaves the project alone and still
  // succeeds.
  if (const auto* add = std::get_if<AddMarkerArgs>(&command.value))
    for (Track& track : project.videoTracks)
      for (Clip& clip : track.clips)
        if (clip.id == add->marker.id) clip.enabled = false;
  return {};
}

// The clip's id travels as the marker's id. The author matters to the outcome: the tests expect an
// edit by "user" to leave no entry and one by "agent:x" to be recorded.
EditBatch turning_off(std::string clip, std::string author) {
  AddMarkerArgs args;
  args.marker = marker(clip, 1);
  EditBatch batch = EditBatch::create("Turn off " + clip, {EditCommand{args}});
  batch.author = std::move(author);
  return batch;
}

DateClock fixed_clock() {
  // The half second shows that recorded dates are cut to whole seconds: 1000.5 is expected back as
  // 1000.
  return [] { return Date{1'000.5}; };
}

class ReviewRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and test name keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / fmt::format("corvelin-review-recorder-{}-{}", ::getpid(), info->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // SetUp does not create the "state" folder, so saving has to, and a test can make saving fail by
  // putting a file in its place.
  fs::path path() const { return dir_ / "state" / "p.review.json"; }
  bool file_exists() const { return fs::exists(path()); }
  ProjectCoordinator coordinator() const { return ProjectCoordinator(opened_project(), 1, std::nullopt, &turn_off); }

  fs::path dir_;
};

TEST_F(ReviewRecorderTest, OpeningPrunesAndRewritesTheFileAtOnce) {
  ReviewLog stored;
  ReviewEntry& entry = stored.entries.emplace_back();
  entry.author = "agent:x";
  // Clip "a" exists, so the entry itself survives the pruning and only its unknown transition
  // goes.
  entry.added = {"a"};
  entry.transitions = {"tr_gone"};
  ASSERT_TRUE(stored.save(path()));
  ProjectCoordinator project = coordinator();
  ReviewRecorder recorder = ReviewRecorder::create(project, path(), fixed_clock());
  ASSERT_EQ(recorder.log().entries.size(), 1u);
  EXPECT_TRUE(recorder.log().entries[0].transitions.empty());
  // No edit has been made yet, so the file can match only if create wrote it.
  EXPECT_EQ(ReviewLog::load(path()), recorder.log());
  recorder.close(project);
}

TEST_F(ReviewRecorderTest, RecordsAgentsEditsAndForgetsThemWhenUndone) {
  ProjectCoordinator project = coordinator();
  ReviewRecorder recorder = ReviewRecorder::create(project, path(), fixed_clock());
  std::vector<std::size_t> seen;
  EXPECT_EQ(recorder.observe([&](const ReviewLog& log) { seen.push_back(log.entries.size()); }), 0u);

  const std::uint64_t built = ReviewDiffCorrespondence::builds();
  ASSERT_TRUE(project.apply(turning_off("a", "user")));
  EXPECT_EQ(ReviewDiffCorrespondence::builds(), built);  // a quiet step of the person's: nothing compared
  EXPECT_TRUE(recorder.log().entries.empty());
  EXPECT_FALSE(file_exists());

  ASSERT_TRUE(project.apply(turning_off("b", "agent:x")));
  ASSERT_EQ(recorder.log().entries.size(), 1u);
  const ReviewEntry entry = recorder.log().entries[0];
  EXPECT_EQ(entry.changed, std::vector<std::string>{"b"});
  EXPECT_EQ(entry.date.seconds, 1'000);
  // The project opens at revision 1, the user's edit made 2 and this one makes 3.
  EXPECT_EQ(entry.revision, 3);
  EXPECT_TRUE(file_exists());

  ASSERT_TRUE(project.undo());
  EXPECT_TRUE(recorder.log().entries.empty());
  // Undoing takes out the only entry, and saving an empty log deletes the file.
  EXPECT_FALSE(file_exists());
  // One call for the agent's edit and one for the undo; the user's edit changed nothing in the log
  // and made none.
  EXPECT_EQ(seen, (std::vector<std::size_t>{1, 0}));

  // Reviewing an empty log writes nothing and tells no one.
  recorder.mark_reviewed();
  EXPECT_EQ(seen.size(), 2u);

  recorder.remove_observer(0);
  EXPECT_EQ(recorder.observe([](const ReviewLog&) {}), 1u);

  // After close, neither commits nor redos through the engine are recorded; the log still reads.
  recorder.close(project);
  ASSERT_TRUE(project.apply(turning_off("b", "agent:x")));
  Project off = opened_project();
  // Gives redid a real difference to record, so only the closed state can keep the log empty.
  off.videoTracks[0].clips[0].enabled = false;
  recorder.redid("Redo", "agent:x", 9, opened_project(), off);
  EXPECT_TRUE(recorder.log().entries.empty());
}

TEST_F(ReviewRecorderTest, CatchesUpReplayedBatchesWithTheirDates) {
  ProjectCoordinator project = coordinator();
  ReviewRecorder recorder = ReviewRecorder::create(project, path(), fixed_clock());
  Project a_off = opened_project();
  a_off.videoTracks[0].clips[0].enabled = false;
  Project both_off = a_off;
  both_off.videoTracks[0].clips[1].enabled = false;
  // The steps form a chain, the second starting from the project the first ended with. The
  // coordinator's own project stays as opened, since catch_up works from the steps alone.
  std::vector<ReplayedStep> steps(2);
  steps[0].entry.batch = turning_off("a", "agent:x");
  steps[0].entry.revision = 2;
  steps[0].entry.date = Date{50};
  steps[0].before = opened_project();
  steps[0].after = a_off;
  steps[1].entry.batch = turning_off("b", "agent:y");
  steps[1].entry.revision = 3;
  steps[1].entry.date = Date{60};
  steps[1].before = a_off;
  steps[1].after = both_off;
  recorder.catch_up(steps);
  const ReviewLog log = recorder.log();
  ASSERT_EQ(log.entries.size(), 2u);
  // The clock would have given 1000, so 50 and 60 can only come from the stored steps.
  EXPECT_EQ(log.entries[0].date.seconds, 50);
  EXPECT_EQ(log.entries[1].date.seconds, 60);
  EXPECT_EQ(log.entries[1].author, "agent:y");
  recorder.close(project);
}

TEST_F(ReviewRecorderTest, AFailedWriteIsSaidAndTriedAgain) {
  fs::create_directories(dir_);
  // A plain file where the folder belongs makes the write fail.
  std::ofstream(dir_ / "state") << "a file where the folder should be";
  ProjectCoordinator project = coordinator();
  ReviewRecorder recorder = ReviewRecorder::create(project, path(), fixed_clock());
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(project.apply(turning_off("b", "agent:x")));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("could not be written"), std::string::npos) << said;
  EXPECT_NE(said.find(path().string()), std::string::npos) << said;
  // The entry is kept in memory although it never reached the disk.
  EXPECT_EQ(recorder.log().entries.size(), 1u);

  // The next change writes the whole log.
  fs::remove(dir_ / "state");
  ASSERT_TRUE(project.apply(turning_off("a", "agent:x")));
  // Two entries: the one whose write failed and the new one.
  EXPECT_EQ(ReviewLog::load(path()).entries.size(), 2u);
  recorder.close(project);
}

}  // namespace
}  // namespace corvelin
