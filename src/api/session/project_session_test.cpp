#include "api/session/project_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/ops/headless_history.h"
#include "api/seams/analysis_source.h"
#include "api/seams/stand_ins.h"
#include "api/testing/child_lock_holder.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/file_descriptor.h"
#include "core/files/held_temporary.h"
#include "core/files/testing/folder_snapshot.h"
#include "core/history/history_log.h"
#include "core/history/history_recorder.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "core/project_store/project_file.h"
#include "core/project_store/project_journal.h"
#include "core/review/review_log.h"
#include "core/testing/checkout.h"
#include "media/analysis/sv_analysis_bridge.h"
#include "media/io/ffmpeg/child_process.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;

// Polls for up to five seconds of real time: the timer threads run on their own.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

class FakeJobs final : public seams::MediaJobs {
 public:
  std::vector<JobStatus> jobs() override { return {}; }
  std::uint64_t observe(JobObserver) override { return 0; }
  void remove_observer(std::uint64_t) override {}
  void request(AnalysisKind, const MediaItem&, Qos) override {}
  void request_needed(const Project&) override { ++needed; }
  void cancel_all() override { ++cancelled; }
  std::optional<MediaAnalysisResultState> scheduled_state(AnalysisKind, const MediaItem&) override {
    return std::nullopt;
  }
  Result<MediaItem, MediaError> probe(const fs::path& file, const project_folder::ProjectFolder& folder, std::string id,
                                      MediaRole role) override {
    return unbound_->probe(file, folder, std::move(id), role);
  }
  Result<media_scanner::ScanReport, ServiceError> scan_report(const project_folder::ProjectFolder&,
                                                              const Project&) override {
    ++scans;
    std::lock_guard guard(mutex);
    return report;
  }
  bool is_decodable(const fs::path&) override { return false; }

  std::atomic<int> needed{0};
  std::atomic<int> cancelled{0};
  std::atomic<int> scans{0};
  std::mutex mutex;
  media_scanner::ScanReport report;

 private:
  std::shared_ptr<seams::MediaJobs> unbound_ = seams::media_jobs();
};

class ProjectSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corvelin-session-" + std::to_string(::getpid()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "a");
    file_ = root_ / "a" / "p.vantle";
    Project project = Project::create("P");
    project.media = {MediaItem::with_id("med_a", "a.mov", MediaKind::video, MediaRole::screen)};
    project.media[0].duration = sec(10);
    project.media[0].hasVideo = true;
    project.videoTracks = {video("v1", "Screen", RippleMode::cut, {media_clip("c1", 0, 8, "med_a")})};
    ASSERT_TRUE(ProjectFile::save(project, 1, file_).has_value());
  }
  void TearDown() override { fs::remove_all(root_); }

  std::shared_ptr<ProjectSession> open(std::shared_ptr<seams::MediaJobs> jobs = nullptr) {
    auto opened = ProjectSession::open_with(file_, SessionOwner::cli, jobs ? jobs : jobs_, options());
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error().message);
    return opened ? *opened : nullptr;
  }
  SessionOptions options() { return SessionOptions{clock_, Date::clock()}; }
  static std::int64_t rename(ProjectSession& session, const std::string& name) {
    JSONObject patch;
    patch.set("name", JSONValue(name));
    auto committed =
        session.coordinator()->apply(EditBatch::create("Rename", {UpdateProjectArgs{JSONValue(std::move(patch))}}));
    EXPECT_TRUE(committed.has_value());
    return committed ? committed->revision : -1;
  }
  std::int64_t revision_on_disk(const fs::path& file) {
    const auto loaded = ProjectFile::load(file);
    return loaded ? loaded->second : -1;
  }

  fs::path root_;
  fs::path file_;
  std::shared_ptr<session::ManualClock> clock_ = std::make_shared<session::ManualClock>();
  std::shared_ptr<FakeJobs> jobs_ = std::make_shared<FakeJobs>();
};

TEST_F(ProjectSessionTest, OpensClosesOnceAndOpensAgain) {
  auto session = open();
  ASSERT_TRUE(session);
  EXPECT_TRUE(fs::exists(lock_url(file_)));
  EXPECT_EQ(session->file_url(), file_);
  EXPECT_EQ(session->saved_revision(), 1);
  auto again = ProjectSession::open_with(file_, SessionOwner::cli, jobs_, options());
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().code, "locked");
  EXPECT_TRUE(again.error().message.starts_with("Locked: ")) << again.error().message;

  rename(*session, "Q");
  EXPECT_TRUE(session->close().has_value());
  EXPECT_EQ(revision_on_disk(file_), 2);  // the final save
  EXPECT_FALSE(fs::exists(lock_url(file_)));
  EXPECT_EQ(jobs_->cancelled, 1);
  EXPECT_TRUE(session->close().has_value());
  EXPECT_EQ(jobs_->cancelled, 1);
  session->start_watching();  // closed: nothing starts
  EXPECT_EQ(jobs_->needed, 0);
  session.reset();

  auto reopened = open();
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->coordinator()->snapshot().project->name, "Q");
  EXPECT_FALSE(reopened->journal_replayed());
}

// What an import kept in the folder's analysis cache is what the session's analysis source reads; its job slots
// reach the jobs object the session was given.
TEST_F(ProjectSessionTest, TheAnalysisSourceReadsTheFoldersFacadeAndForwardsJobs) {
  std::ofstream(root_ / "a" / "a.mov", std::ios::binary) << "movie bytes";
  MediaItem item = MediaItem::with_id("med_a", "a.mov", MediaKind::video, MediaRole::camera);
  item.hasVideo = true;
  item.hasAudio = true;
  const auto folder = project_folder::ProjectFolder::from_project_file(file_);
  const std::unique_ptr<format::SVAnalysis> bridge = SVAnalysisBridge::opener()(folder);
  ASSERT_TRUE(bridge);
  const format::SVStoredTranscript words{
      .language = "en-US", .engine = "imported", .words = {{"hello", sec(1), sec(1.5), std::nullopt}}};
  ASSERT_FALSE(bridge->store_transcript(bridge->transcript_key(item).value(), item, words));

  auto session = open();
  ASSERT_TRUE(session);
  const std::optional<Transcript> read = session->analysis()->raw_transcript(item);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->engine, "imported");
  EXPECT_TRUE(session->analysis()->is_ready(AnalysisKind::transcript, item));
  EXPECT_FALSE(session->analysis()->is_ready(AnalysisKind::loudness, item));
  const std::shared_ptr<const Project> project = session->coordinator()->snapshot().project;
  session->analysis()->request_needed(*project);
  EXPECT_EQ(jobs_->needed, 1);
  EXPECT_TRUE(session->close().has_value());
}

TEST_F(ProjectSessionTest, AFileThatIsNotAProjectFailsAndLeavesItUnlocked) {
  std::ofstream(file_, std::ios::trunc) << "{not json";
  auto opened = ProjectSession::open_with(file_, SessionOwner::cli, jobs_, options());
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().code, "invalid");
  EXPECT_EQ(opened.error().message, "p.vantle couldn't be read: The given data was not valid JSON.");
  EXPECT_FALSE(fs::exists(lock_url(file_)));
}

TEST_F(ProjectSessionTest, AutosavesOnceASecondAfterTheLastChangeOfABurst) {
  auto session = open();
  ASSERT_TRUE(session);
  for (int i = 0; i < 10; ++i) {
    rename(*session, "N" + std::to_string(i));
    clock_->advance(0.5);
    settle();
    ASSERT_EQ(revision_on_disk(file_), 1) << "saved during the burst, at change " << i;
  }
  clock_->advance(0.4);
  settle();
  EXPECT_EQ(revision_on_disk(file_), 1);
  clock_->advance(0.2);
  EXPECT_TRUE(eventually([&] { return revision_on_disk(file_) == 11; }));
  EXPECT_TRUE(eventually([&] { return session->saved_revision() == 11; }));  // set once the journal is cut back
  // Nothing new: a save writes nothing and still clears a remembered failure.
  EXPECT_TRUE(session->save().has_value());
  EXPECT_TRUE(ProjectJournal::for_project(file_).entries_after(0).empty());
}

// Steps committed from several threads reach the observers in revision order, and each step is in the history
// log and the journal by the time its commit returns.
TEST_F(ProjectSessionTest, StepsOfSeveralThreadsAreToldInOrderBeforeTheyAreAcknowledged) {
  auto session = open();
  ASSERT_TRUE(session);
  constexpr int threads = 4;
  constexpr int steps_each = 10;
  std::mutex told_mutex;
  std::vector<std::int64_t> told;
  session->coordinator()->observe([&](const ChangeEvent& event) {
    std::lock_guard lock(told_mutex);
    told.push_back(event.revision);
  });

  std::vector<std::thread> committers;
  for (int t = 0; t < threads; ++t) {
    committers.emplace_back([&, t] {
      for (int i = 0; i < steps_each; ++i) {
        const std::int64_t revision = rename(*session, fmt::format("T{}-{}", t, i));
        const auto records = session->history()->records();
        EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const HistoryRecord& record) {
          return record.revision == revision;
        })) << revision;
        std::set<std::int64_t> journalled;
        for (const JournalEntry& entry : ProjectJournal::for_project(file_).entries_after(1))
          journalled.insert(entry.revision);
        EXPECT_TRUE(journalled.contains(revision)) << revision;
      }
    });
  }
  for (std::thread& committer : committers) committer.join();

  ASSERT_EQ(told.size(), static_cast<std::size_t>(threads * steps_each));
  for (std::size_t i = 0; i < told.size(); ++i) EXPECT_EQ(told[i], static_cast<std::int64_t>(i) + 2);
  EXPECT_TRUE(session->close().has_value());
}

TEST_F(ProjectSessionTest, AFailedSaveIsKeptAndRetriedUntilTheFileCanBeWritten) {
  auto session = open();
  ASSERT_TRUE(session);
  rename(*session, "Q");
  // A folder where the file should be: the replace fails even for a privileged user.
  fs::remove(file_);
  fs::create_directory(file_);
  clock_->advance(1.0);
  ASSERT_TRUE(eventually([&] { return session->last_save_error().has_value(); }));
  auto failed = session->save();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, "internalError");
  EXPECT_EQ(failed.error().message, session->last_save_error());

  fs::remove(file_);
  clock_->advance(4.9);
  settle();
  EXPECT_FALSE(fs::exists(file_)) << "retried before 5 s";
  clock_->advance(0.2);
  EXPECT_TRUE(eventually([&] { return revision_on_disk(file_) == 2; }));
  EXPECT_TRUE(eventually([&] { return !session->last_save_error().has_value(); }));
}

TEST_F(ProjectSessionTest, ReplaysTheJournalAndSavesAtOnce) {
  auto crashed = open();
  ASSERT_TRUE(crashed);
  rename(*crashed, "Q");
  rename(*crashed, "R");
  crashed.reset();  // a drop does not save: the journal alone holds the changes
  ASSERT_EQ(revision_on_disk(file_), 1);

  auto session = open();
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->journal_replayed());
  EXPECT_EQ(revision_on_disk(file_), 3);
  EXPECT_EQ(session->saved_revision(), 3);
  EXPECT_EQ(session->coordinator()->snapshot().project->name, "R");
  EXPECT_TRUE(ProjectJournal::for_project(file_).entries_after(0).empty());
}

TEST_F(ProjectSessionTest, FollowsItsFolderWhenItMoves) {
  auto session = open();
  ASSERT_TRUE(session);
  fs::rename(root_ / "a", root_ / "b");
  EXPECT_EQ(session->file_url(), root_ / "b" / "p.vantle");
  rename(*session, "Q");
  EXPECT_TRUE(session->save().has_value());
  EXPECT_EQ(revision_on_disk(root_ / "b" / "p.vantle"), 2);
  EXPECT_FALSE(fs::exists(root_ / "a"));
}

// Someone linked the project's state folder to a folder of theirs, holding files named like the project's own.
// Every writer beside the project refuses it, and the folder it names stays byte for byte as it was.
TEST_F(ProjectSessionTest, NoWriterBesideTheProjectReachesALinkedStateFolder) {
  const fs::path state = ProjectFile::support_folder(file_);
  const fs::path outside = root_ / "outside";
  for (const char* name : {"p.journal.jsonl", "p.history.jsonl", "p.review.json", "p.undo.json", "p.lock",
                           "backups/p 2020-01-01 00.00.00.vantle"}) {
    fs::create_directories((outside / name).parent_path());
    std::ofstream(outside / name) << "theirs: " << name << "\n";
  }
  const auto link_state = [&] {
    fs::remove_all(state);
    fs::create_directory_symlink(outside, state);
  };
  struct Case {
    std::string writer;
    std::function<void()> write;
  };
  const std::vector<Case> cases = {
      {"journal",
       [&] {
         const ProjectJournal journal = ProjectJournal::for_project(file_, [](std::string_view) {});
         journal.append_snapshot(Project::create("P"), 9, "reload");
         journal.truncate();
         journal.truncate_through(0);
         EXPECT_TRUE(journal.entries_after(0).empty());
       }},
      {"history log",
       [&] {
         const EditHistoryLog log = EditHistoryLog::create(ProjectFile::history_url(file_));
         log.append(HistoryRecord::create(9, HistoryRecordKind::edit, "Trim", "user", Date{0}));
         log.trim();
         EXPECT_TRUE(log.records().empty());
       }},
      {"review log",
       [&] {
         ReviewLog log;
         log.entries.push_back(ReviewEntry::create(9, "Trim", "agent", {}, Date{0}));
         EXPECT_FALSE(log.save(ProjectFile::review_url(file_)));
         EXPECT_FALSE(ReviewLog{}.save(ProjectFile::review_url(file_))) << "an empty log deletes its file";
         EXPECT_EQ(ReviewLog::load(ProjectFile::review_url(file_)), ReviewLog{});
       }},
      {"undo record",
       [&] {
         const HeadlessHistory record = HeadlessHistory::for_project(file_);
         record.record_edit("Trim", "agent", Project::create("P"), nullptr, 1, 2);
         EXPECT_FALSE(record.load());
       }},
      {"backups", [&] { EXPECT_FALSE(ProjectFile::save(Project::create("P"), 9, file_)); }},
      {"history cleared for a new file", [&] { ProjectFile::forget_history(file_); }},
      {"analysis cache",
       [&] {
         EXPECT_EQ(SVAnalysisBridge::opener()(project_folder::ProjectFolder::from_project_file(file_)), nullptr);
       }},
      {"lock",
       [&] {
         auto opened = ProjectSession::open_with(file_, SessionOwner::cli, jobs_, options());
         ASSERT_FALSE(opened.has_value());
         EXPECT_EQ(opened.error().code, "locked");
         EXPECT_NE(opened.error().message.find(state.native() + " is a symbolic link"), std::string::npos)
             << opened.error().message;
         EXPECT_FALSE(read_lock(file_));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    link_state();
    const auto before = folder_snapshot(outside);
    c.write();
    EXPECT_EQ(folder_snapshot(outside), before);
  }

  // The link planted while the project is open: the autosave, the history and review recorders and the
  // journal go on without reaching it.
  fs::remove(state);
  auto session = open();
  ASSERT_TRUE(session);
  fs::rename(state, root_ / "moved state");
  fs::create_directory_symlink(outside, state);
  const auto before = folder_snapshot(outside);
  rename(*session, "Q");
  clock_->advance(1.0);
  ASSERT_TRUE(eventually([&] { return session->last_save_error().has_value(); }));
  EXPECT_NE(session->last_save_error()->find("is a symbolic link"), std::string::npos) << *session->last_save_error();
  (void)session->close();
  EXPECT_EQ(folder_snapshot(outside), before);
}

TEST_F(ProjectSessionTest, WatchesOnceAndAsksForAnalysisAfterABurst) {
  auto session = open();
  ASSERT_TRUE(session);
  session->start_watching();
  session->start_watching();
  EXPECT_EQ(jobs_->needed, 1);
  ASSERT_TRUE(eventually([&] { return jobs_->scans == 1; }));  // the one background media refresh

  rename(*session, "Q");
  clock_->advance(1.4);
  settle();
  EXPECT_EQ(jobs_->needed, 1);
  clock_->advance(0.2);
  EXPECT_TRUE(eventually([&] { return jobs_->needed == 2; }));

  session->stop_watching();
  rename(*session, "R");
  clock_->advance(2);
  settle();
  EXPECT_EQ(jobs_->needed, 2);
  EXPECT_EQ(jobs_->scans, 1);

  session->start_watching();  // again after a stop
  EXPECT_EQ(jobs_->needed, 3);
  EXPECT_TRUE(session->close().has_value());
}

TEST_F(ProjectSessionTest, RefreshCommitsFoundMediaAsOneBackgroundEdit) {
  auto session = open();
  ASSERT_TRUE(session);
  const Project opened = *session->coordinator()->snapshot().project;
  MediaItem recording = MediaItem::with_id("med_b", "b.mov", MediaKind::video, MediaRole::camera);
  recording.duration = sec(3);
  recording.hasVideo = true;
  MediaItem shorter = opened.media[0];
  shorter.duration = sec(5);
  jobs_->report.media = {shorter, recording};

  testing::internal::CaptureStderr();
  auto refreshed = session->refresh_media_report();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(refreshed.has_value()) << refreshed.error().message;
  EXPECT_EQ(refreshed->added, std::vector<std::string>{"med_b"});
  EXPECT_EQ(refreshed->held_back, std::vector<std::string>{"a.mov"});
  EXPECT_EQ(err,
            "corvelin-api: a.mov is now shorter than clips on it reach; its new length waits until they're trimmed\n");
  {
    auto coordinator = session->coordinator();
    EXPECT_EQ(coordinator->revision(), 2);
    EXPECT_EQ(coordinator->history(1), (std::vector<Step>{{"Found new media", "system"}}));
    EXPECT_EQ(coordinator->snapshot().project->media.size(), 2u);
  }
  EXPECT_EQ(jobs_->needed, 1);

  // The same scan again adds nothing; once the clip is trimmed the shorter file goes through.
  testing::internal::CaptureStderr();
  EXPECT_EQ(session->refresh_media().value_or(std::vector<std::string>{"failed"}), std::vector<std::string>{});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(session->coordinator()->revision(), 2);
  {
    auto coordinator = session->coordinator();
    Project trimmed = *coordinator->snapshot().project;
    trimmed.videoTracks[0].clips[0].duration = sec(4);
    coordinator->reload(trimmed);
  }
  auto released = session->refresh_media_report();
  ASSERT_TRUE(released.has_value());
  EXPECT_TRUE(released->held_back.empty());
  EXPECT_EQ(session->coordinator()->snapshot().project->media[0].duration, sec(5));
}

TEST_F(ProjectSessionTest, RefreshPassesOnAFailedScan) {
  auto session = open(seams::unbound_media_jobs());  // jobs that cannot scan
  ASSERT_TRUE(session);
  auto refreshed = session->refresh_media();
  ASSERT_FALSE(refreshed.has_value());
  EXPECT_EQ(refreshed.error().code, "notImplemented");
  EXPECT_EQ(session->coordinator()->revision(), 1);
}

TEST_F(ProjectSessionTest, WaitingOpenAsksACommandLineHolderOnce) {
  std::atomic<int> asked{0};
  const project_session::ReleaseAsker engines = project_session::release_asker();
  project_session::set_release_asker([&](const fs::path&, double seconds_left) {
    EXPECT_LE(seconds_left, 0.3);
    ++asked;
  });

  // Held in this process: 0 s makes one attempt and asks nobody.
  auto held = open();
  ASSERT_TRUE(held);
  auto refused = ProjectSession::open_waiting_up_to(file_, SessionOwner::app, 0, options());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "locked");
  EXPECT_EQ(asked, 0);
  ASSERT_TRUE(held->close().has_value());
  held.reset();

  // Held by a command-line process with an API: asked once, then retried until the deadline.
  auto holder =
      test_lock_holder::hold_in_child(file_, SessionOwner::cli, std::pair<std::int64_t, std::string>{4321, "t"});
  ASSERT_TRUE(holder.holding);
  const auto started = std::chrono::steady_clock::now();
  auto waited = ProjectSession::open_waiting_up_to(file_, SessionOwner::app, 0.3, options());
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  holder.release();
  project_session::set_release_asker(engines);
  ASSERT_FALSE(waited.has_value());
  EXPECT_EQ(waited.error().code, "locked");
  EXPECT_EQ(asked, 1);
  EXPECT_GE(elapsed, 0.3);

  auto after = ProjectSession::open_waiting_up_to(file_, SessionOwner::app, 0, options());
  EXPECT_TRUE(after.has_value());
}

// Waits for the export helper's "writing": it says so once its hidden files are open. False when it did not
// get that far within a minute.
bool began_writing(av::ChildProcess& child) {
  std::string said;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (said.find("writing\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd ready{child.output().get(), POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[64];
    const ssize_t got = ::read(child.output().get(), buffer, sizeof buffer);
    if (got <= 0) return false;
    said.append(buffer, static_cast<std::size_t>(got));
  }
  return said.find("writing\n") != std::string::npos;
}

// An export in a process of its own, stopped while it writes its movie. None when it did not begin writing.
std::optional<av::ChildProcess> exporting_in_a_child(const fs::path& movie) {
  auto child = av::ChildProcess::spawn(checkout::build() / "export_kill_helper", {movie.string()},
                                       av::ChildStreams{.input = false, .error = false});
  if (!child || !began_writing(*child)) return std::nullopt;
  return std::move(*child);
}

// The same export as a sandboxed or containerised copy of the program runs it: in a process-id namespace of its
// own, under a process id there that names no process here (the namespace's first ids are spent until it is
// reached). Where no namespace can be made, outside CI, a plain child. The namespace ends with the child.
std::optional<av::ChildProcess> exporting_in_another_namespace(const fs::path& movie) {
  const bool can = std::system("unshare --pid --fork --map-root-user true >/dev/null 2>&1") == 0;
  if (!can) {
    EXPECT_EQ(std::getenv("CI"), nullptr) << "no process-id namespace can be made here (unshare)";
    return exporting_in_a_child(movie);
  }
  pid_t unused = 3;
  while (::kill(unused, 0) == 0 || errno != ESRCH) ++unused;
  auto child = av::ChildProcess::spawn(
      "/usr/bin/unshare",
      {"--pid", "--fork", "--kill-child", "--map-root-user", "/bin/sh", "-c",
       "n=$3; while [ \"$n\" -gt 0 ]; do /bin/true; n=$((n - 1)); done; \"$1\" \"$2\" & wait", "sh",
       (checkout::build() / "export_kill_helper").string(), movie.string(), std::to_string(unused - 2)},
      av::ChildStreams{.input = false, .error = false});
  if (!child || !began_writing(*child)) return std::nullopt;
  return std::move(*child);
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The names of the folder that hold the text.
std::set<std::string> names_with(const fs::path& folder, std::string_view text) {
  std::set<std::string> names;
  for (const std::string& name : names_in(folder))
    if (name.find(text) != std::string::npos) names.insert(name);
  return names;
}

// An export killed as it writes leaves its hidden files beside the movie it would have replaced; the next open of
// the project removes them, and nothing else: the previous movie, what an export still running in another process
// writes (in a process-id namespace of its own, its process id there naming no process here), and files of other
// names, a person's named as the hidden files of exports once were included.
TEST_F(ProjectSessionTest, OpeningRemovesWhatAKilledExportLeftInTheExportsFolderAndNothingElse) {
  const fs::path exports = project_folder::ProjectFolder::from_project_file(file_).exports_folder();
  fs::create_directories(exports);
  std::ofstream(exports / "talk.mp4") << "the previous movie";
  std::optional<av::ChildProcess> killed = exporting_in_a_child(exports / "talk.mp4");
  ASSERT_TRUE(killed) << "the export never began writing";
  std::optional<av::ChildProcess> running = exporting_in_another_namespace(exports / "other.mp4");
  ASSERT_TRUE(running) << "the export never began writing";
  const std::string dead = std::to_string(killed->pid());
  killed->kill();
  ASSERT_TRUE(killed->wait());  // reaped, so its id names a process that no longer runs

  const std::set<std::string> killed_files = names_with(exports, ".talk.");
  const std::set<std::string> running_files = names_with(exports, ".other.");
  for (const std::set<std::string>* files : {&killed_files, &running_files}) {
    ASSERT_TRUE(std::any_of(files->begin(), files->end(), [&](const std::string& name) {
      return name.ends_with(".mdat") && fs::file_size(exports / name) > 0;
    })) << "a streamed movie's data is gathered first";
  }
  const std::set<std::string> others = {
      ".notes.tmp-" + dead,                                 // a document's temporary
      ".talk.tmp-" + dead + ".mp4",                         // named as an export's once were
      "..talk.tmp-" + dead + ".mp4.tmp-" + dead + ".mdat",  // and its gathering file
      ".talk.tmp-" + dead + ".txt",
      "talk.corvelin-0123456789abcdef.mp4",   // not hidden: a person's file
      ".talk.corvelin-0123456789abcdef.txt",  // marked, but no export writes it
      "talk.mp4.mdat",
  };
  for (const std::string& name : others) std::ofstream(exports / name) << "kept";

  auto session = open();
  ASSERT_TRUE(session);
  std::set<std::string> kept = others;
  kept.insert("talk.mp4");
  kept.insert(running_files.begin(), running_files.end());
  EXPECT_EQ(names_in(exports), kept);
  std::ifstream previous(exports / "talk.mp4");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(previous), {}), "the previous movie");
  EXPECT_TRUE(session->close().has_value());

  // Once nobody holds them, the running export's files go with the next open too: its namespace ends with the
  // child, a moment after it.
  running.reset();
  for (const std::string& name : running_files) {
    if (!marked_temporary_parts(name) || !marked_temporary_parts(name)->lock) continue;
    for (int i = 0; i < 500; ++i) {
      const FileDescriptor lock(::open((exports / name).c_str(), O_RDONLY | O_CLOEXEC));
      if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  auto again = open();
  ASSERT_TRUE(again);
  for (const std::string& name : running_files) kept.erase(name);
  EXPECT_EQ(names_in(exports), kept);
  EXPECT_TRUE(again->close().has_value());
}

}  // namespace
}  // namespace corvelin
