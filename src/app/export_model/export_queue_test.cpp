/*
 * Tests the queue mostly with a fake runner, a counting clock and a counted thread starter, so
 * that the order of events is set by the test and not by timing. FakeJobs holds each job until the
 * test supplies an ending or cancels it, and view_when polls until the queue reaches the wanted
 * state. The view tests build QueueView values by hand and need no threads, and the last test runs
 * a real portrait export through the engine. Tests that wait for a job to start do so before
 * cancelling or stopping, since otherwise it could still be waiting.
 */
#include "app/export_model/export_queue.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>

#include <fmt/format.h>

#include "api/testing/engine_fixture.h"
#include "core/files/testing/scratch_home.h"

namespace corvelin::app::exporting {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Jobs that run only as far as the test lets them: each waits for its ending (given by `finish`), or ends
// Cancelled as soon as its handle is cancelled unless told to ignore that.
class FakeJobs {
 public:
  // The runner keeps a plain pointer to this object, so it must outlive any worker that calls it.
  JobRunner runner() {
    return [this](const NewJob& job, const render::ExportControl& control, const PhaseReport& report) {
      return run(job, control, report);
    };
  }

  // Ends the running job with `final`, reporting `reports` first.
  void finish(Phase final, std::vector<Phase> reports = {}) {
    // Endings are queued, so a test may hand out several before the jobs that take them have
    // started; jobs consume them in order.
    const std::lock_guard lock(mutex_);
    endings_.push_back({std::move(reports), std::move(final)});
    changed_.notify_all();
  }
  void finish_done(std::uint64_t revision = 1) {
    Finished f;
    f.revision = revision;
    f.path = "/out/done.mp4";
    finish(Phase::done(f));
  }
  // Waits until `n` jobs have started.
  void wait_started(std::size_t n) {
    // The count covers the fake's whole life and is not reset between batches.
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, 10s, [&] { return started_.size() >= n; })) << "only " << started_.size();
  }
  std::vector<std::string> started() {
    const std::lock_guard lock(mutex_);
    return started_;
  }
  std::vector<std::string> threads() {
    const std::lock_guard lock(mutex_);
    return threads_;
  }
  // Atomic because the test sets it while the worker reads it; while true, just a supplied ending
  // can finish the job.
  std::atomic<bool> ignore_cancel{false};

 private:
  struct Ending {
    std::vector<Phase> reports;
    Phase final;
  };

  // Records the thread name and label, waits for an ending, then plays its reports. An ending
  // already in the queue wins over a cancel, because the handle is checked only while the queue is
  // empty.
  Phase run(const NewJob& job, const render::ExportControl& control, const PhaseReport& report) {
    std::unique_lock lock(mutex_);
    // Linux thread names take at most 16 bytes with the terminator, and "corvelin export" is 15
    // characters, so it fits exactly.
    std::array<char, 16> name{};
    pthread_getname_np(pthread_self(), name.data(), name.size());
    threads_.emplace_back(name.data());
    started_.push_back(job.label);
    changed_.notify_all();
    // A cancelled handle says nothing to us, so look again every millisecond.
    while (endings_.empty()) {
      if (control.is_cancelled() && !ignore_cancel) return Phase{Phase::Cancelled{}};
      changed_.wait_for(lock, 1ms);
    }
    Ending ending = std::move(endings_.front());
    endings_.pop_front();
    // Released before reporting, because each report takes the queue's mutex and the two locks
    // should not be nested.
    lock.unlock();
    for (const Phase& p : ending.reports) report(p);
    return ending.final;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  std::vector<std::string> threads_;
  std::deque<Ending> endings_;
};

NewJob new_job(std::string label, fs::path path = {}, bool exact = false) {
  NewJob job;
  job.label = label;
  // The default folder is one expected not to exist, so nothing on disk forces a numbered name and
  // the path stays as asked.
  job.path = path.empty() ? fs::path("/nonexistent-exports") / (label + ".mp4") : std::move(path);
  job.exact = exact;
  return job;
}

// A whole number of seconds from the start of the steady clock, one more on each reading.
struct CountingClock {
  // Shared so that copies of the clock function continue one count. No two readings are equal,
  // which lets tests compare times strictly.
  std::shared_ptr<std::atomic<int>> ticks = std::make_shared<std::atomic<int>>(0);
  std::function<Instant()> clock() const {
    return [t = ticks] { return Instant{} + std::chrono::seconds(++*t); };
  }
};

// The queue's view once it satisfies `done`, looked at every millisecond for up to a minute.
template <class F>
QueueView view_when(const ExportQueue& queue, F done) {
  // Polls, as the queue offers no notification. After the last try it records a failure and
  // returns the current view, so the caller can go on and report more.
  for (int i = 0; i < 60'000; ++i) {
    QueueView view = queue.view();
    if (done(view)) return view;
    std::this_thread::sleep_for(1ms);
  }
  ADD_FAILURE() << "the queue never got there: " << queue.view().describe();
  return queue.view();
}

class ExportQueueTest : public ::testing::Test {
 protected:
  ExportQueue make() {
    QueueSeams seams;
    seams.run = fake.runner();
    seams.now = clock.clock();
    // Counts starts to show when a worker is reused. The plain int is enough because start runs on
    // the thread that calls add.
    seams.start = [this](std::function<void()> body) {
      ++threads_started;
      return std::thread(std::move(body));
    };
    return ExportQueue(std::move(seams));
  }
  template <class F>
  QueueView wait_for(const ExportQueue& queue, F done) {
    return view_when(queue, done);
  }
  // True for a non-empty queue whose jobs have all finished; an empty queue has no ending and so
  // is not idle here.
  static bool idle(const QueueView& v) { return v.ending().has_value(); }

  FakeJobs fake;
  CountingClock clock;
  int threads_started = 0;
};

TEST_F(ExportQueueTest, OneThreadRunsTheBatchInOrderAndLaterJobsJoinIt) {
  ExportQueue queue = make();
  EXPECT_EQ(queue.add({new_job("a"), new_job("b"), new_job("c")}), (std::vector<std::uint64_t>{0, 1, 2}));
  fake.wait_started(1);
  EXPECT_EQ(queue.add({new_job("d")}), (std::vector<std::uint64_t>{3}));
  EXPECT_EQ(queue.view().jobs.size(), 4u);
  // All four endings are given at once; the worker takes one per job.
  for (int i = 0; i < 4; ++i) fake.finish_done();
  const QueueView done = wait_for(queue, idle);
  EXPECT_EQ(fake.started(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(fake.threads(), std::vector<std::string>(4, "corvelin export"));
  EXPECT_EQ(threads_started, 1);
  EXPECT_EQ(done.ending()->words(), "All 4 files saved.");
  for (const QueuedJob& job : done.jobs) {
    ASSERT_TRUE(job.started && job.finished);
    // The clock ticks on each reading, so the end is strictly later even if the job took no real
    // time.
    EXPECT_LT(*job.started, *job.finished);
    EXPECT_EQ(job.progress, 1.0);
  }
  EXPECT_TRUE(queue.stop(10s));

  // A new batch replaces the ended one, keeps counting ids and starts a new worker.
  EXPECT_EQ(queue.add({new_job("e")}), (std::vector<std::uint64_t>{4}));
  EXPECT_EQ(queue.view().jobs.size(), 1u);
  // Four jobs ran in the first batch, so the fifth start is "e".
  fake.wait_started(5);
  EXPECT_EQ(threads_started, 2);
  fake.finish_done();
  wait_for(queue, idle);
}

TEST_F(ExportQueueTest, AddingWhileAJobWaitsKeepsTheBatch) {
  ExportQueue queue = make();
  queue.add({new_job("a"), new_job("b")});
  fake.wait_started(1);
  // Only "a" gets an ending, so "b" keeps the batch unfinished whether or not the worker has taken
  // it yet.
  fake.finish(Phase::failed("No."));
  wait_for(queue, [](const QueueView& v) { return v.jobs[0].phase.finished(); });
  queue.add({new_job("c")});
  EXPECT_EQ(queue.view().jobs.size(), 3u);  // "a" finished, "b" waiting: the same batch
  fake.finish_done();
  fake.finish_done();
  const QueueView done = wait_for(queue, idle);
  // "b" and "c" are saved, and the failure of "a" still counts because its entry was not cleared.
  EXPECT_EQ(done.ending()->words(), "2 files saved, 1 failed.");
  EXPECT_TRUE(queue.stop(10s));
}

TEST_F(ExportQueueTest, NamesAreUniqueAmongUnfinishedJobs) {
  ScratchHome home("queue-names");
  const fs::path talk = home.root() / "Talk.mp4";
  ExportQueue queue = make();
  // No job can finish before an ending is given, so all three hold their names together.
  queue.add({new_job("one", talk), new_job("two", talk), new_job("exact", home.root() / "talk.MP4", true)});
  QueueView view = queue.view();
  EXPECT_EQ(view.jobs[0].path, talk);
  EXPECT_EQ(view.jobs[1].path, home.root() / "Talk 2.mp4");
  // "talk.MP4" matches the first job once lowered, and "talk 2.MP4" matches the second, so 3 is
  // the first free number. The original spelling is kept.
  EXPECT_EQ(view.jobs[2].path, home.root() / "talk 3.MP4");
  EXPECT_FALSE(view.jobs[2].exact);
  EXPECT_EQ(view.taken(), (std::vector<fs::path>{talk, home.root() / "Talk 2.mp4", home.root() / "talk 3.MP4"}));
  for (int i = 0; i < 3; ++i) fake.finish_done();
  wait_for(queue, idle);
  // Finished jobs give their paths up; the fake writes no files, so this is about the queue alone.
  EXPECT_TRUE(queue.view().taken().empty());
  EXPECT_TRUE(queue.stop(10s));
}

TEST(ExportQueueNames, AssignNamesAndUnusedPaths) {
  ScratchHome home("assign-names");
  const fs::path dir = home.root();
  // Two real files, so that numbering has to step over the disk as well as over other jobs.
  std::ofstream(dir / "OnDisk.mp4") << "x";
  std::ofstream(dir / "OnDisk 2.mp4") << "x";
  std::vector<NewJob> jobs = {
      new_job("plain", dir / "Talk.mp4"),
      new_job("again", dir / "Talk.mp4"),
      new_job("taken by a job", dir / "queued.mp4"),
      new_job("exact over a file", dir / "OnDisk.mp4", true),
      new_job("exact after it", dir / "ONDISK.mp4", true),
      new_job("on disk", dir / "OnDisk.mp4"),
      new_job("no extension", dir / "Notes"),
  };
  // Jobs compare lower-cased; the disk, as Linux keeps it, compares exactly.
  assign_names(jobs, {dir / "QUEUED.MP4"});
  // "ONDISK.mp4" loses to the job holding OnDisk.mp4, and "ONDISK 2.mp4" is free because the file
  // on disk is spelled differently. The next job then finds OnDisk.mp4 and "OnDisk 2.mp4" both
  // present and gets 3.
  const std::vector<std::pair<fs::path, bool>> named = {
      {dir / "Talk.mp4", false},  {dir / "Talk 2.mp4", false},   {dir / "queued 2.mp4", false},
      {dir / "OnDisk.mp4", true}, {dir / "ONDISK 2.mp4", false}, {dir / "OnDisk 3.mp4", false},
      {dir / "Notes", false},
  };
  ASSERT_EQ(jobs.size(), named.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(jobs[i].path, named[i].first) << jobs[i].label;
    EXPECT_EQ(jobs[i].exact, named[i].second) << jobs[i].label;
  }
  EXPECT_EQ(unused_path(dir / "Free.mp4", {}), dir / "Free.mp4");
  // Nothing is on disk here; the two taken paths alone, compared lower-cased, rule out the plain
  // name and number 2.
  EXPECT_EQ(unused_path(dir / "Free.mp4", {dir / "free.mp4", dir / "FREE 2.MP4"}), dir / "Free 3.mp4");
  EXPECT_EQ(file_name_of(dir / "Talk.mp4"), "Talk.mp4");
  // A root path has no file name part, so the whole path is shown instead.
  EXPECT_EQ(file_name_of("/"), "/");
  // A byte that is not valid UTF-8 comes out as the replacement character, so the name can be put
  // into text.
  EXPECT_EQ(file_name_of(fs::path("/x/bad\xff.mp4")), "bad\xef\xbf\xbd.mp4");
}

TEST_F(ExportQueueTest, CancellingWaitingAndRunningJobs) {
  ExportQueue queue = make();
  const auto ids = queue.add({new_job("a"), new_job("b"), new_job("c")});
  fake.wait_started(1);
  // "a" holds the worker, so "b" is still waiting and changes to Cancelled inside the call, with
  // no need to poll.
  queue.cancel(ids[1]);
  EXPECT_TRUE(queue.view().jobs[1].phase.is<Phase::Cancelled>());
  EXPECT_TRUE(queue.view().jobs[1].finished.has_value());

  fake.ignore_cancel = true;  // so the running job is seen while its cancel is asked
  queue.cancel(ids[0]);
  EXPECT_TRUE(queue.view().jobs[0].cancelling);
  // No ending was supplied, so the fake sees the cancelled handle on its next look and returns
  // Cancelled.
  fake.ignore_cancel = false;
  const QueueView after_a = wait_for(queue, [](const QueueView& v) { return v.jobs[0].phase.finished(); });
  EXPECT_TRUE(after_a.jobs[0].phase.is<Phase::Cancelled>());
  EXPECT_FALSE(after_a.jobs[0].cancelling);

  // "c" must be running for the next cancel to go through the handle rather than the waiting
  // branch.
  fake.wait_started(2);
  EXPECT_EQ(fake.started(), (std::vector<std::string>{"a", "c"}));  // "b" was skipped
  queue.cancel(ids[2]);
  queue.cancel(ids[2]);  // twice is once
  queue.cancel(99);      // not in the queue
  const QueueView done = wait_for(queue, idle);
  EXPECT_EQ(done.ending()->words(), "Cancelled. Nothing was saved.");
  // A finished job is left alone.
  queue.cancel(ids[0]);
  // cancel_in acts on waiting and running jobs alone, so a finished one keeps its phase.
  EXPECT_TRUE(queue.view().jobs[0].phase.is<Phase::Cancelled>());
  EXPECT_TRUE(queue.stop(10s));
}

TEST_F(ExportQueueTest, RetryCopiesAFinishedJobOnly) {
  ExportQueue queue = make();
  const auto ids = queue.add({new_job("a"), new_job("b")});
  fake.wait_started(1);
  EXPECT_EQ(queue.retry(ids[0]), std::nullopt);  // still running
  EXPECT_EQ(queue.retry(ids[1]), std::nullopt);  // still waiting
  EXPECT_EQ(queue.retry(42), std::nullopt);
  fake.finish(Phase::failed("No."));
  wait_for(queue, [](const QueueView& v) { return v.jobs[0].phase.finished(); });
  const auto again = queue.retry(ids[0]);
  ASSERT_TRUE(again.has_value());
  // Ids 0 and 1 went to the first two jobs, and a retry takes a fresh id rather than reusing the
  // old one.
  EXPECT_EQ(*again, 2u);
  const QueueView view = queue.view();
  ASSERT_EQ(view.jobs.size(), 3u);  // the old entry stays beside its copy
  EXPECT_EQ(view.jobs[2].label, "a");
  EXPECT_EQ(view.jobs[2].path, view.jobs[0].path);  // "a" finished, so its path is free again
  // Two endings, one for "b" and one for the copy of "a".
  fake.finish_done();
  fake.finish_done();
  wait_for(queue, idle);

  // Retrying after the batch ended starts a new batch of that one job.
  ASSERT_TRUE(queue.retry(ids[0]).has_value());
  // The old entry was copied before add dropped the ended batch, so the retry succeeds although
  // all three old entries are gone.
  EXPECT_EQ(queue.view().jobs.size(), 1u);
  fake.finish_done();
  wait_for(queue, idle);
  queue.clear_finished();
  EXPECT_TRUE(queue.view().jobs.empty());
  EXPECT_TRUE(queue.stop(10s));
}

TEST_F(ExportQueueTest, StopWaitsOnlyAsLongAsItIsAllowed) {
  ExportQueue idle_queue = make();
  EXPECT_TRUE(idle_queue.stop(0ms));  // no worker

  ExportQueue queue = make();
  queue.add({new_job("stubborn"), new_job("next")});
  fake.wait_started(1);
  // Set before stop, so the cancel it sends cannot end the job and the wait has to time out.
  fake.ignore_cancel = true;
  EXPECT_FALSE(queue.stop(30ms));
  // Waiting jobs are cancelled before the wait begins, so a timed-out stop has still ended them.
  EXPECT_TRUE(queue.view().jobs[1].phase.is<Phase::Cancelled>());
  fake.finish_done();
  // The first stop left the thread joinable, so a second call can wait for it again.
  EXPECT_TRUE(queue.stop(10s));
  EXPECT_EQ(fake.started(), (std::vector<std::string>{"stubborn"}));
}

TEST_F(ExportQueueTest, ReportsMoveProgressForwardAndKeepTheQueuesOwnLayouts) {
  ExportQueue queue = make();
  const auto ids = queue.add({new_job("a")});
  fake.wait_started(1);
  Finished f;
  f.revision = 5;
  f.path = "/out/a.mp4";
  // The reports cover a layout, a zero fraction, a first real fraction and a step backwards, then
  // the job ends Done.
  fake.finish(Phase::done(f), {Phase{Phase::LayingOut{}}, Phase{Phase::LaidOut{5}}, Phase{Phase::Rendering{0.0}},
                               Phase{Phase::Rendering{0.3}}, Phase{Phase::Rendering{0.2}}});
  const QueueView view = wait_for(queue, idle);
  const QueuedJob& job = view.jobs[0];
  // The layout revision is kept in the view although the job itself never shows LaidOut.
  EXPECT_EQ(view.layout_revisions, (std::vector<std::uint64_t>{5}));
  EXPECT_EQ(job.render_base, 0.3);  // the first report above 0
  ASSERT_TRUE(job.render_started && job.started);
  EXPECT_GT(*job.render_started, *job.started);
  // The rendering reports reached only 0.3; Done is what brings progress to 1.
  EXPECT_EQ(job.progress, 1.0);
  EXPECT_EQ(job.id, ids[0]);
  EXPECT_TRUE(queue.stop(10s));
}

TEST_F(ExportQueueTest, AThreadTheSystemRefusesFailsTheWaitingJobs) {
  QueueSeams seams;
  seams.run = fake.runner();
  seams.now = clock.clock();
  bool refuse = true;
  // Captures refuse by reference, so the same queue can be refused a thread first and given one
  // later.
  seams.start = [&](std::function<void()> body) {
    if (refuse) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
  };
  ExportQueue queue(std::move(seams));
  queue.add({new_job("a"), new_job("b")});
  // No polling is needed: the refusal is handled on the calling thread before add returns.
  const QueueView view = queue.view();
  for (const QueuedJob& job : view.jobs)
    EXPECT_EQ(job.phase, Phase::failed("The export couldn't start: Resource temporarily unavailable."));
  EXPECT_EQ(view.ending()->words(), "2 failed. Nothing was saved.");

  // Nothing is left marked as running: the next add starts a worker.
  refuse = false;
  // The failed batch has finished, so "c" replaces it and becomes the first job the fake sees.
  queue.add({new_job("c")});
  fake.wait_started(1);
  fake.finish_done();
  wait_for(queue, idle);
  EXPECT_TRUE(queue.stop(10s));
}

// Builds an entry directly in the wanted phase, so the view tests need neither queue nor worker.
QueuedJob queued(std::string label, Phase phase, std::string path = "/out/file.mp4") {
  QueuedJob job;
  job.label = std::move(label);
  job.path = std::move(path);
  job.phase = std::move(phase);
  return job;
}

Phase done_at(std::uint64_t revision, std::string path = "/out/file.mp4") {
  Finished f;
  f.revision = revision;
  f.path = std::move(path);
  f.codec_label = "H.264";
  f.width = 1920;
  f.height = 1080;
  // 61 seconds and 2,000,000 bytes show up as "1:01" and "2 MB" in the summary that the describe
  // test checks.
  f.seconds = 61;
  f.bytes = 2'000'000;
  return Phase::done(f);
}

TEST(ExportQueueView, StatusLineAndButtonLabel) {
  const Phase waiting{Phase::Waiting{}};
  const Phase cancelled{Phase::Cancelled{}};
  struct Case {
    const char* name;
    std::vector<QueuedJob> jobs;
    std::optional<std::string> status;
    std::string button;
  };
  // The two texts differ on purpose: waiting jobs give no status line but still show on the
  // button, and checking reads 100% in the status line but an ellipsis on the button. A fraction
  // of 0.404 rounds to 40%.
  const std::vector<Case> cases = {
      {"empty", {}, std::nullopt, "Export"},
      {"only waiting", {queued("a", waiting)}, std::nullopt, "Exporting\u2026"},
      {"one rendering",
       {queued("a", Phase{Phase::Rendering{0.404}}, "/out/Talk.mp4")},
       "Exporting Talk.mp4: 40%",
       "Exporting 40%"},
      {"starting", {queued("a", Phase{Phase::Starting{}})}, "Exporting file.mp4: 0%", "Exporting\u2026"},
      {"laying out", {queued("a", Phase{Phase::LayingOut{}})}, "Exporting file.mp4: 0%", "Exporting\u2026"},
      {"checking", {queued("a", Phase{Phase::Checking{}})}, "Exporting file.mp4: 100%", "Exporting\u2026"},
      {"second of three",
       {queued("a", done_at(1)), queued("b", Phase{Phase::Rendering{0.5}}, "/out/B.mp4"), queued("c", waiting)},
       "Exporting 2 of 3, B.mp4: 50%",
       "Exporting 2 of 3 \u00b7 50%"},
      {"cancelled ones don't count",
       {queued("a", cancelled), queued("b", done_at(1)), queued("c", Phase{Phase::Checking{}}), queued("d", cancelled)},
       "Exporting 2 of 2, file.mp4: 100%",
       "Exporting 2 of 2\u2026"},
      {"waiting behind a failure",
       {queued("a", Phase::failed("No.")), queued("b", waiting), queued("c", waiting)},
       std::nullopt,
       "Exporting 2 of 3\u2026"},
      {"all finished", {queued("a", done_at(1)), queued("b", cancelled)}, std::nullopt, "Export"},
  };
  for (const Case& c : cases) {
    const QueueView view{c.jobs, {}};
    EXPECT_EQ(view.status_line(), c.status) << c.name;
    EXPECT_EQ(view.button_label(), c.button) << c.name;
  }
}

TEST(ExportQueueView, EndingsInWords) {
  const auto ending = [](std::size_t files, std::size_t failed, std::size_t cancelled) {
    Ending e;
    // Files are numbered from 1, so the single-file case has a name to show.
    for (std::size_t i = 0; i < files; ++i) e.files.push_back(fmt::format("/out/File {}.mp4", i + 1));
    e.failed = failed;
    e.cancelled = cancelled;
    return e.words();
  };
  // The file name appears only when one file is saved and nothing else happened; with one failure
  // beside it the count is used instead.
  const std::tuple<std::size_t, std::size_t, std::size_t, const char*> cases[] = {
      {1, 0, 0, "Exported File 1.mp4."},
      {3, 0, 0, "All 3 files saved."},
      {1, 1, 0, "1 file saved, 1 failed."},
      {2, 0, 1, "2 files saved, 1 cancelled."},
      {1, 2, 3, "1 file saved, 2 failed, 3 cancelled."},
      {0, 0, 2, "Cancelled. Nothing was saved."},
      {0, 1, 0, "The export failed. Nothing was saved."},
      {0, 2, 0, "2 failed. Nothing was saved."},
      {0, 1, 1, "1 failed, 1 cancelled. Nothing was saved."},
      {0, 2, 1, "2 failed, 1 cancelled. Nothing was saved."},
  };
  for (const auto& [files, failed, cancelled, words] : cases)
    EXPECT_EQ(ending(files, failed, cancelled), words) << files << failed << cancelled;

  const QueueView running{{queued("a", done_at(1)), queued("b", Phase{Phase::Waiting{}})}, {}};
  EXPECT_EQ(running.ending(), std::nullopt);
  // An empty queue has no ending, which keeps it apart from a batch that was cancelled.
  EXPECT_EQ(QueueView{}.ending(), std::nullopt);
  const QueueView ended{{queued("a", done_at(1, "/out/A.mp4")), queued("b", Phase::failed("No.")),
                         queued("c", Phase{Phase::Cancelled{}}), queued("d", done_at(2, "/out/D.mp4"))},
                        {}};
  // Files keep queue order with the unsaved jobs skipped: A and D, then one failed and one
  // cancelled.
  EXPECT_EQ(ended.ending(), (Ending{{"/out/A.mp4", "/out/D.mp4"}, 1, 1}));
}

TEST(ExportQueueView, FilesDifferOnlyByThePersonsEdits) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> done_revisions;
    std::vector<std::uint64_t> layouts;
    bool differ;
  };
  // For {3, 4} a layout at 4 covers the distance of 1, but a layout at 3 is not above the low end,
  // so the distance stays unexplained. For {3, 5} one layout at 4 covers one step of two.
  const Case cases[] = {
      {"nothing done", {}, {}, false},
      {"one file", {4}, {}, false},
      {"same revision", {4, 4}, {}, false},
      {"the queue's layout between", {3, 4}, {4}, false},
      {"two layouts, one edit", {3, 6}, {4, 6}, true},
      {"a layout outside the span counts for nothing", {3, 4}, {3}, true},
      {"the person's edit between", {3, 5}, {4}, true},
  };
  for (const Case& c : cases) {
    QueueView view;
    for (const std::uint64_t r : c.done_revisions) view.jobs.push_back(queued("x", done_at(r)));
    // A failed job has no revision and must not affect the result, even when it is the only job.
    view.jobs.push_back(queued("failed", Phase::failed("No.")));
    view.layout_revisions = c.layouts;
    EXPECT_EQ(view.files_differ(), c.differ) << c.name;
  }
}

TEST(ExportQueueView, DescribeNamesEveryJob) {
  const QueueView view{{queued("YouTube 1080p", done_at(1, "/out/Talk.mp4")), queued("Review", Phase::failed("No.")),
                        queued("Short", Phase{Phase::Rendering{0.25}}), queued("Master", Phase{Phase::Waiting{}})},
                       {}};
  // While jobs are unfinished there are no ending words, so the line stops after "ending" and a
  // space.
  EXPECT_EQ(view.describe(),
            "queue busy 4 [1 YouTube 1080p: done: Talk.mp4 (1:01 \u00b7 1920 \u00d7 1080 \u00b7 H.264 \u00b7 2 MB); "
            "2 Review: failed: No.; 3 Short: rendering 25%; 4 Master: waiting] ending ");
  const QueueView ended{{queued("Review", Phase::failed("No."))}, {}};
  EXPECT_EQ(ended.describe(), "queue idle 1 [1 Review: failed: No.] ending The export failed. Nothing was saved.");
  EXPECT_EQ(QueueView{}.describe(), "queue idle 0 [] ending ");
}

// The queue over a real engine service and renderer: a portrait export lays out its short, renders, reads the
// codec back and is saved.
class ExportQueueReal : public EngineFixture {};

// Checks that the pieces wired up by create work together, from the layout to the file on disk.
TEST_F(ExportQueueReal, RunsTheRealJob) {
  Project project = Project::create("Talk");
  project.settings.width = 160;
  project.settings.height = 90;
  project.videoTracks.push_back(
      test_timeline::video("trk_v", "Screen", RippleMode::off, {test_timeline::clip_of("clip_s", 0, 0.5)}));
  open(true, project);
  // Read before the export, so the revision made by the queue's own layout can be told apart.
  const std::int64_t before = revision();
  ExportQueue queue = ExportQueue::create(service_);
  NewJob job = new_job("Short", dir_ / "exports" / "Short.mp4");
  job.options.format = Frame::portrait;
  job.options.resolution = Resolution::hd720;
  queue.add({job});
  const QueueView done = view_when(queue, [](const QueueView& v) { return v.ending().has_value(); });
  EXPECT_EQ(done.ending()->words(), "Exported Short.mp4.") << done.describe();
  // The portrait layout is one change to the project, hence exactly one entry, one above the
  // starting revision.
  EXPECT_EQ(done.layout_revisions, (std::vector<std::uint64_t>{static_cast<std::uint64_t>(before + 1)}));
  // With a single saved file the lowest and highest revisions are equal, so there is no distance
  // to explain.
  EXPECT_FALSE(done.files_differ());
  EXPECT_TRUE(fs::is_regular_file(dir_ / "exports" / "Short.mp4"));
  const auto* finished = std::get_if<Phase::Done>(&done.jobs[0].phase.value);
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->finished->width, 720);  // the stock 9:16 frame at 720p
  EXPECT_EQ(finished->finished->height, 1280);
  EXPECT_TRUE(queue.stop(10s));
}

}  // namespace
}  // namespace corvelin::app::exporting
