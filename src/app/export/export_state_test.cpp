// A project's export state closing: the timing lines, and the queue stopped with what it said about it.

#include "app/export/export_state.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/export/testing/gated_jobs.h"

namespace corvelin::app::exporting {
namespace {

using namespace std::chrono_literals;
using testing::GatedJobs;
using testing::job_named;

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
    state.stop_limit = 50ms;
    state.queue.emplace(jobs.queue());
    std::vector<NewJob> batch;
    for (int i = 0; i < c.jobs; ++i) batch.push_back(job_named("Talk " + std::to_string(i + 1)));
    state.queue->add(std::move(batch));
    ASSERT_TRUE(jobs.wait_started(1)) << c.name;
    if (c.hung) jobs.ignore_cancel();
    if (c.finish) {
      jobs.open(testing::done_phase());
      ASSERT_TRUE(testing::view_when(*state.queue, [](const QueueView& v) { return v.ending().has_value(); }).ending())
          << c.name;
    }
    const std::string said = closing(state);
    EXPECT_TRUE(std::regex_match(said, std::regex(c.said))) << c.name << ":\n" << said;
    const QueueView after = state.view();
    if (!c.hung) {
      for (const QueuedJob& job : after.jobs) EXPECT_TRUE(job.phase.finished()) << c.name << ": " << after.describe();
    }
    // The hung worker may end now.
    jobs.open(testing::done_phase());
  }
}

TEST(ExportStateClose, WritesOneLineForEachListOfTimingsThatHasSamples) {
  ExportState state;
  state.sheet_builds = {3.0f, 1.0f, 2.0f};
  EXPECT_EQ(closing(state), "corvelin-app: 3 Export sheet builds, p50 2.00 / p95 3.00 / p99 3.00 ms\n");
  state.checks_evaluated = {0.5f};
  EXPECT_EQ(closing(state),
            "corvelin-app: 3 Export sheet builds, p50 2.00 / p95 3.00 / p99 3.00 ms\n"
            "corvelin-app: 1 checks evaluated, p50 0.50 / p95 0.50 / p99 0.50 ms\n");
  ExportState nothing;
  EXPECT_EQ(closing(nothing), "");
}

}  // namespace
}  // namespace corvelin::app::exporting
