// A project's export state closing: the timing lines, and the queue stopped with what it said about it.

#include "app/export/export_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/export/testing/gated_jobs.h"

namespace corvelin::app::exporting {
namespace {

using namespace std::chrono_literals;
using testing::GatedJobs;
using testing::job_named;

// Checks what closing writes to standard error and what polling reports, mostly through tables of
// cases. This helper captures the error stream around one close and returns the text, so the
// closing tests can match it whole. Those tests run a real queue whose jobs are held at a gate
// until the test opens it. The polling tests build queue views by hand and pass in their own
// instants, so they need no worker and no waiting.
std::string closing(ExportState& state) {
  ::testing::internal::CaptureStderr();
  state.close();
  return ::testing::internal::GetCapturedStderr();
}

TEST(ExportStateClose, SaysWhatWasStillToFinishAndHowLongItTookToStop) {
  struct Case {
    const char* name;
    int jobs;          // added to the queue
    bool finish;       // every job ends before closing
    bool hung;         // the running job ignores being cancelled
    const char* said;  // what closing writes, as a pattern
  };
  // The time to stop varies from run to run, so the expected text is a pattern. It must match the
  // whole output, which makes the empty pattern a demand for silence: a batch that already ended
  // has nothing left to cancel.
  const std::vector<Case> cases = {
      {"one running, one waiting", 2, false, false,
       "corvelin-app: closing the project cancels what's still to finish: 2\n"
       "corvelin-app: the exports stopped [0-9]+\\.[0-9]{2} s after closing\n"},
      {"a batch that ended", 2, true, false, ""},
      {"a hung export", 1, false, true,
       "corvelin-app: closing the project cancels what's still to finish: 1\n"
       "corvelin-app: the export didn't stop within 0.05 s\n"},
  };
  for (const Case& c : cases) {
    GatedJobs jobs;
    ExportState state;
    // The limit is shortened so the hung case doesn't wait the default 10 seconds; 50 ms is also
    // where its "0.05 s" comes from. The other cases have to stop within the same limit.
    state.stop_limit = 50ms;
    state.queue.emplace(jobs.queue());
    std::vector<NewJob> batch;
    for (int i = 0; i < c.jobs; ++i) batch.push_back(job_named("Talk " + std::to_string(i + 1)));
    state.queue->add(std::move(batch));
    // Closing must meet a job that is really running, so the test waits for the first to start. In
    // the two-job case both still count as unfinished.
    ASSERT_TRUE(jobs.wait_started(1)) << c.name;
    if (c.hung) jobs.ignore_cancel();
    if (c.finish) {
      jobs.open(testing::done_phase());
      // Opening the gate doesn't end the jobs at once. Closing before the view has an ending could
      // still find unfinished ones and write lines the case doesn't expect.
      ASSERT_TRUE(testing::view_when(*state.queue, [](const QueueView& v) { return v.ending().has_value(); }).ending())
          << c.name;
    }
    const std::string said = closing(state);
    EXPECT_TRUE(std::regex_match(said, std::regex(c.said))) << c.name << ":\n" << said;
    const QueueView after = state.view();
    // After a timed-out stop the worker may still be busy, so only the other cases can require
    // finished jobs. The view still works here because closing stops the queue but keeps it in the
    // state.
    if (!c.hung) {
      for (const QueuedJob& job : after.jobs) EXPECT_TRUE(job.phase.finished()) << c.name << ": " << after.describe();
    }
    // The hung worker may end now.
    jobs.open(testing::done_phase());
  }
}

// There is no queue in this test, so closing ends after the timing lines. The samples 3, 1 and 2
// are given out of order, and the middle value 2.00 shows that the percentiles are taken from
// sorted values.
TEST(ExportStateClose, WritesOneLineForEachListOfTimingsThatHasSamples) {
  ExportState state;
  state.sheet_builds = {3.0f, 1.0f, 2.0f};
  EXPECT_EQ(closing(state), "corvelin-app: 3 Export sheet builds, p50 2.00 / p95 3.00 / p99 3.00 ms\n");
  state.checks_evaluated = {0.5f};
  // The builds line comes again because closing doesn't clear the sample lists.
  EXPECT_EQ(closing(state),
            "corvelin-app: 3 Export sheet builds, p50 2.00 / p95 3.00 / p99 3.00 ms\n"
            "corvelin-app: 1 checks evaluated, p50 0.50 / p95 0.50 / p99 0.50 ms\n");
  ExportState nothing;
  EXPECT_EQ(closing(nothing), "");
}

// The poll's look at the queue: a job of the view as it stands.
QueuedJob queued(std::uint64_t id, std::string label, Phase phase) {
  QueuedJob job;
  job.id = id;
  job.label = label;
  // The path follows from the label, so "Talk" gives /exports/Talk.mp4, the same path the saved
  // phase below carries.
  job.path = "/exports/" + label + ".mp4";
  job.phase = std::move(phase);
  return job;
}

Phase saved(const std::string& label) {
  Finished finished;
  finished.path = "/exports/" + label + ".mp4";
  finished.codec_label = "H.264";
  finished.seconds = 2;
  finished.width = 1920;
  finished.height = 1080;
  finished.bytes = 1'000;
  return Phase::done(std::move(finished));
}

TEST(ExportStateFollow, EachEndIsToldOnceAndTheBatchsEndingGoesToTheTimelineWhileTheSheetIsClosed) {
  // Starting 100 s after the clock's zero leaves room for a Cancel that came before the poll.
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  struct Case {
    const char* name;
    std::vector<QueuedJob> jobs;
    bool sheet_open;
    std::vector<std::string> lines;
    std::optional<std::string> say;
  };
  // The summary is taken from the same finished value the cases use, so this test doesn't fix its
  // wording.
  const std::string summary = std::get<Phase::Done>(saved("Talk").value).finished->summary();
  const std::vector<Case> cases = {
      {"one saved",
       {queued(1, "Talk", saved("Talk"))},
       false,
       {"exported /exports/Talk.mp4: " + summary, "the queue is done: Exported Talk.mp4."},
       "Exported Talk.mp4."},
      {"one saved, one failed",
       {queued(1, "Talk", saved("Talk")), queued(2, "Short", Phase::failed("The disk is full."))},
       false,
       {"exported /exports/Talk.mp4: " + summary, "Short failed: The disk is full.",
        "the queue is done: 1 file saved, 1 failed."},
       "1 file saved, 1 failed."},
      {"a batch of one failed job says its failure",
       {queued(1, "Talk", Phase::failed("The disk is full."))},
       false,
       {"Talk failed: The disk is full.", "the queue is done: The export failed. Nothing was saved."},
       "The disk is full."},
      {"the sheet shows it itself",
       {queued(1, "Talk", Phase::failed("The disk is full."))},
       true,
       {"Talk failed: The disk is full.", "the queue is done: The export failed. Nothing was saved."},
       std::nullopt},
      {"only cancelled: nothing to say",
       {queued(1, "Talk", Phase{Phase::Cancelled{}})},
       false,
       {"Talk was cancelled, stopped 1.50 s after Cancel", "the queue is done: Cancelled. Nothing was saved."},
       std::nullopt},
  };
  for (const Case& c : cases) {
    ExportState state;
    // Only the cancelled case reads this: 1500 ms before the poll becomes "1.50 s after Cancel".
    state.cancel_clicked = t0 - 1500ms;
    const QueueView view{c.jobs, {}};
    const QueueFollowed first = state.follow(view, t0, c.sheet_open);
    EXPECT_EQ(first.lines, c.lines) << c.name;
    EXPECT_EQ(first.say, c.say) << c.name;
    EXPECT_TRUE(first.redraw) << c.name;
    // The same view 50 ms later must give an empty result: no lines, no redraw and nothing to say.
    EXPECT_EQ(state.follow(view, t0 + 50ms, c.sheet_open), QueueFollowed{}) << c.name << ": told once";
  }
}

TEST(ExportStateFollow, TheGapsBetweenPollsWhileAJobRunsAreSummedUpOnceTheBatchEnds) {
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  ExportState state;
  const QueueView running{{queued(1, "Talk", Phase{Phase::Rendering{0.5}})}, {}};
  // The remembered line starts empty, so the first description counts as a change.
  EXPECT_TRUE(state.follow(running, t0, true).redraw) << "a new queue line";
  EXPECT_FALSE(state.follow(running, t0 + 50ms, true).redraw) << "the same line";
  (void)state.follow(running, t0 + 170ms, true);
  // The poll at t0 only starts the measuring; those at 50 and 170 ms add 50 and 120.
  EXPECT_EQ(state.ui_ticks, (std::vector<float>{50.0f, 120.0f}));
  const QueueFollowed ended = state.follow(QueueView{{queued(1, "Talk", saved("Talk"))}, {}}, t0 + 220ms, true);
  // The three lines are the job's end, the tick summary and the queue's end. The poll at 220 ms
  // saw no running job, so it added no third gap to the summary.
  ASSERT_EQ(ended.lines.size(), 3u);
  EXPECT_EQ(ended.lines[1], "2 UI ticks during the export (50 ms apart), p50 120.00 / p95 120.00 / p99 120.00 ms");
  EXPECT_TRUE(state.ui_ticks.empty());
  EXPECT_FALSE(state.last_tick);

  // A new batch after it is told again.
  state.batch_end_handled = false;
  // The job has a new id because id 1 is already in the reported set and would be skipped. No tick
  // was recorded for this batch, so two lines remain.
  const QueueFollowed again = state.follow(QueueView{{queued(2, "Talk", saved("Talk"))}, {}}, t0 + 1s, true);
  EXPECT_EQ(again.lines.size(), 2u);
}

}  // namespace
}  // namespace corvelin::app::exporting
