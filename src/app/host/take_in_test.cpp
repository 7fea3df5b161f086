/*
 * Runs take_in against a real session on a twin that lacks one recorded segment. Revisions tell
 * the story: each commit adds one, so the distance from the revision at the start shows how many
 * edits landed, and the history shows whose they were. Other writers are played by a prober that
 * commits from inside the intake, which puts their edit between snapshot and apply without needing
 * threads.
 */
#include "app/host/take_in.h"

#include <gtest/gtest.h>

#include "api/seams/stand_ins.h"
#include "api/session/project_session.h"
#include "core/commands/edit_batch.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/parse.h"
#include "format/testing/sv_test_twin.h"

namespace corvelin::app {
namespace {

namespace fs = std::filesystem;

// The S fixtures' prober, which commits an edit of another writer through the session while the intake
// probes (between its snapshot and its apply), on each of its first `beat` calls.
class InterruptingProbe : public format::SVMediaProbing {
 public:
  // A beat of 1 spoils the first pass only and 2 spoils both. The session is held by reference and
  // must outlive the probe.
  InterruptingProbe(ProjectSession& session, int beat) : session_(session), beat_(beat) {}

  Result<MediaItem, std::string> probe(const fs::path& file, const project_folder::ProjectFolder& folder,
                                       std::string_view media_id, MediaRole role) const override {
    if (beat_ > 0) {
      // The batch names no expected revision, so it isn't tied to the one take_in read. It raises
      // the revision by one and makes the batch under way too old.
      --beat_;
      auto batch = from_json<EditBatch>(
          parse_bytes(R"({"label":"Meanwhile","author":"agent:bot","commands":[{"addTrack":{"kind":"audio"}}]})")
              .value());
      EXPECT_TRUE(session_.coordinator()->apply(std::move(batch).value()).has_value());
    }
    return inner_.probe(file, folder, media_id, role);
  }

 private:
  ProjectSession& session_;
  // Counted down inside probe, which the interface declares const.
  mutable int beat_;
  format::LastingProbe inner_;
};

// A twin imported with segment 1, in a package that has recorded segment 2 since; a session holds it.
class TakeInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_.import({1}, {1, 2});
    auto opened = ProjectSession::open_with(format::SVTwin::create(disk_.disk.path()).project_url(), SessionOwner::cli,
                                            seams::media_jobs());
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    session_ = *opened;
  }
  void TearDown() override {
    // After a failed SetUp the session may be null, and TearDown still runs.
    if (session_) (void)session_->close();
  }

  // Newest step first, ten at most.
  std::vector<Step> history() { return session_->coordinator()->history(10); }
  std::int64_t revision() { return session_->coordinator()->revision(); }

  format::ImportedTwin disk_;
  // Declared after the disk, so it is released before the files it works on.
  std::shared_ptr<ProjectSession> session_;
};

TEST_F(TakeInTest, NewTakesComeInAsOneSystemStepOnce) {
  const std::int64_t before = revision();
  auto brought = take_in(disk_.disk.path(), *session_, disk_.probe);
  ASSERT_TRUE(brought.has_value()) << brought.error();
  ASSERT_TRUE(brought->has_value());
  EXPECT_EQ((*brought)->intake.segments, (std::vector<std::int64_t>{2}));
  EXPECT_EQ((*brought)->intake.takes(), 1u);
  EXPECT_EQ((*brought)->batch->label, "Add Recording");
  EXPECT_EQ((*brought)->batch->author, "system");
  EXPECT_EQ((*brought)->batch->expectedRevision, before);
  // One commit for the whole intake, built on the revision read at the start.
  EXPECT_EQ(revision(), before + 1);
  ASSERT_FALSE(history().empty());
  EXPECT_EQ(history().front(), (Step{"Add Recording", "system"}));

  // Everything is in the twin now.
  auto again = take_in(disk_.disk.path(), *session_, disk_.probe);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_FALSE(again->has_value());
  EXPECT_EQ(revision(), before + 1);
}

TEST_F(TakeInTest, AnEditLandingMidWayIsKeptAndTheIntakeRetriesOnce) {
  const std::int64_t before = revision();
  InterruptingProbe probe(*session_, 1);
  auto brought = take_in(disk_.disk.path(), *session_, probe);
  ASSERT_TRUE(brought.has_value()) << brought.error();
  ASSERT_TRUE(brought->has_value());
  // With a start of 5, the other edit makes it 6 and the batch for 5 is refused. The second pass
  // builds on 6 and lands as 7.
  EXPECT_EQ((*brought)->batch->expectedRevision, before + 1);  // built again on the fresh snapshot
  EXPECT_EQ(revision(), before + 2);
  const std::vector<Step> steps = history();
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps[0], (Step{"Add Recording", "system"}));
  EXPECT_EQ(steps[1], (Step{"Meanwhile", "agent:bot"}));
}

TEST_F(TakeInTest, BeatenTwiceItGivesUpQuietly) {
  const std::int64_t before = revision();
  // One beat is spent in each pass, so the second batch is as outdated as the first.
  InterruptingProbe probe(*session_, 2);
  auto brought = take_in(disk_.disk.path(), *session_, probe);
  ASSERT_TRUE(brought.has_value()) << brought.error();
  // Losing twice is no error: the result holds an empty value, and only the two edits of the other
  // writer have been committed.
  EXPECT_FALSE(brought->has_value());
  EXPECT_EQ(revision(), before + 2);
  EXPECT_EQ(history().front(), (Step{"Meanwhile", "agent:bot"}));
  EXPECT_EQ(history()[1], (Step{"Meanwhile", "agent:bot"}));
}

TEST_F(TakeInTest, AFolderThatIsNoPackageFailsAndChangesNothing) {
  const std::int64_t before = revision();
  const fs::path folder = disk_.disk.folder() / "notes";
  // The folder exists, so the failure is about what it is and not about a missing path.
  fs::create_directories(folder);
  auto brought = take_in(folder, *session_, disk_.probe);
  ASSERT_FALSE(brought.has_value());
  EXPECT_EQ(brought.error(), fmt::format("{} isn't a Scrivala project (a .scrivala package).", folder.string()));
  // The package is loaded before a snapshot is taken, so this failure comes before anything could
  // be applied.
  EXPECT_EQ(revision(), before);
}

}  // namespace
}  // namespace corvelin::app
