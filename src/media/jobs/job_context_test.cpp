/*
 * Tests the job context on its own, with a clock moved by hand, and inside a real scheduler. The
 * lone tests use threads competing for the encoder lock to show when the context takes, keeps and
 * hands over the encoder. The scheduler test pauses a job in favour of an urgent one and cancels
 * it while it waits. Waits on conditions and signals, not fixed sleeps, put the threads in order.
 */
#include "media/jobs/job_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "media/io/encode/encoder_lock.h"
#include "media/jobs/job_scheduler.h"
#include "media/jobs/testing/job_test_support.h"

namespace corvelin {
namespace {

using testing::eventually;
using testing::eventually_state;
using testing::held_body;
using testing::prompt_timing;
using testing::Signals;
using namespace std::chrono_literals;

// A monotonic clock the test moves by hand.
struct ManualClock {
  // Shared and atomic, so a context's copy of the clock sees each advance, from whichever thread
  // it reads.
  std::shared_ptr<std::atomic<std::chrono::steady_clock::time_point>> now =
      std::make_shared<std::atomic<std::chrono::steady_clock::time_point>>();

  MonotonicClock clock() const {
    return [now = now] { return now->load(); };
  }
  // The load and the store are separate steps, so only one thread may advance the clock.
  void advance(std::chrono::milliseconds by) { now->store(now->load() + by); }
};

// A context with no scheduler behind it, at the class test threads already run at.
SchedulerJobContext lone_context(EncoderLock& lock, const ManualClock& clock) {
  // The empty weak pointer never locks, so a checkpoint here does no more than check for
  // cancellation, apply the class and consider a hand-over. The context has a mutex and cannot be
  // moved; returning it works because it is built directly in the caller's variable.
  return SchedulerJobContext("job", {}, &lock, Qos::user_initiated, clock.clock());
}

TEST(JobContext, EncoderTakenOnceAndReleasedOnlyWhenHeld) {
  EncoderLock lock;
  ManualClock clock;
  SchedulerJobContext context = lone_context(lock, clock);
  context.acquire_encoder();
  context.acquire_encoder();  // at once
  std::atomic<int> stage = 0;
  // Keeps the lock until stage becomes 2, which gives the test time to try releases that must have
  // no effect.
  std::thread other([&] {
    lock.acquire(0);
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    lock.release();
  });
  // One release is enough after two acquires, since the second acquire only saw the flag and
  // returned.
  context.release_encoder();
  ASSERT_TRUE(eventually([&] { return stage == 1; }));
  // The lock now belongs to the other thread: this context's release must leave it alone.
  context.release_encoder();
  EXPECT_FALSE(lock.has_waiters_above(0));
  std::atomic<bool> third_got_it = false;
  // Waits at priority 5 behind the other thread, so a release that wrongly got through would let
  // it in and set third_got_it too early.
  std::thread third([&] {
    lock.acquire(5);
    third_got_it = true;
    lock.release();
  });
  ASSERT_TRUE(eventually([&] { return lock.has_waiters_above(0); }));
  context.release_encoder();
  EXPECT_FALSE(third_got_it);
  stage = 2;
  other.join();
  third.join();
  EXPECT_TRUE(third_got_it);
}

// Each round leaves the context holding the encoder again, so the rounds differ only in the time
// passed since the last hand-over was considered.
TEST(JobContext, HandsTheEncoderOverAtMostEvery200Milliseconds) {
  EncoderLock lock;
  ManualClock clock;
  SchedulerJobContext context = lone_context(lock, clock);
  context.acquire_encoder();

  // Runs `checkpoint` while the export waits at priority 10; whether the export had the encoder in between.
  auto checkpoint_with_export_waiting = [&] {
    std::atomic<bool> exported = false;
    std::thread exporter([&] {
      lock.acquire(10);
      exported = true;
      lock.release();
    });
    // Without this wait the checkpoint could run before the exporter queues up and find nobody to
    // hand over to.
    EXPECT_TRUE(eventually([&] { return lock.has_waiters_above(0); }));
    EXPECT_TRUE(context.checkpoint().has_value());
    // Read before the release below, which lets the exporter through in any case. After a real
    // hand-over it is already true, since the exporter sets it before giving the lock back.
    const bool handed_over = exported;
    if (!handed_over) {
      context.release_encoder();
      exporter.join();
      context.acquire_encoder();
    } else {
      exporter.join();
    }
    return handed_over;
  };
  EXPECT_TRUE(checkpoint_with_export_waiting());  // the first checkpoint always considers it
  // The refusal at 150 ms does not restart the spacing, so the next try counts 250 ms from the
  // first checkpoint.
  clock.advance(150ms);
  EXPECT_FALSE(checkpoint_with_export_waiting());
  clock.advance(100ms);  // 250 ms after the last one considered
  EXPECT_TRUE(checkpoint_with_export_waiting());
  clock.advance(200ms);
  EXPECT_FALSE(checkpoint_with_export_waiting());  // exactly 200 ms is not more

  // Another analysis job waiting at priority 0 is not more urgent: the encoder stays.
  clock.advance(1s);
  // The spacing has long passed here, so only the equal priority can keep the encoder with the
  // context.
  std::atomic<bool> job_got_it = false;
  std::thread job([&] {
    lock.acquire(0);
    job_got_it = true;
    lock.release();
  });
  // Counts the waiters, because has_waiters_above(0) does not report one at priority 0.
  ASSERT_TRUE(eventually([&] { return EncoderLockTestAccess::waiting(lock) == 1; }));
  EXPECT_TRUE(context.checkpoint().has_value());
  EXPECT_FALSE(job_got_it);
  context.release_encoder();
  job.join();
  EXPECT_TRUE(job_got_it);
}

TEST(JobContext, CancelledJobsFailTheirChecksWithTheCancellationError) {
  EXPECT_EQ(cancellation_error().text(), "CancellationError()");
  auto signals = std::make_shared<Signals>();
  EncoderLock lock;
  const auto scheduler = JobScheduler::create(prompt_timing(), &lock);
  scheduler->submit("job", "m", AnalysisKind::matte, Qos::background,
                    [signals](JobContext& context) -> Result<void, MediaError> {
                      // Taken so that the pause has an encoder to give up.
                      context.acquire_encoder();
                      signals->set("job started");
                      signals->wait("job check");
                      // Blocks here while the urgent job has the slot, and comes back with an
                      // error once the job is cancelled.
                      Result<void, MediaError> checked = context.checkpoint();
                      if (!checked && checked.error() == cancellation_error() && !context.checkpoint() &&
                          !context.check_cancellation())
                        signals->set("every check fails");
                      signals->set(checked ? "job checked" : "job cancelled");
                      // Keeps the body from returning, so the test can look at the encoder before
                      // the job's thread does its own release.
                      signals->wait("job end");
                      return checked;
                    });
  ASSERT_TRUE(signals->wait("job started"));
  // Same kind as the first job, so both want one slot. Submitted before the job is told to check,
  // so that its checkpoint already finds a reason to yield.
  scheduler->submit("urgent", "m", AnalysisKind::matte, Qos::user_initiated, held_body(signals, "urgent"));
  signals->set("job check");
  ASSERT_TRUE(signals->wait("urgent started"));  // the job paused and gave the encoder up
  EXPECT_FALSE(lock.has_waiters_above(0));
  // The job is paused inside its checkpoint now; cancelling must wake it although the urgent job
  // still runs.
  scheduler->cancel_id("job");
  ASSERT_TRUE(signals->wait("job cancelled"));
  EXPECT_TRUE(signals->is_set("every check fails"));
  EXPECT_FALSE(EncoderLockTestAccess::held(lock));  // not taken back
  signals->set("job end");
  ASSERT_TRUE(eventually_state(*scheduler, "job", JobState::cancelled));
  signals->set("urgent go");
  ASSERT_TRUE(eventually_state(*scheduler, "urgent", JobState::done));
}

// Reports go nowhere but do not fail, and a progress message is not kept as a note; only note()
// sets what last_note() returns.
TEST(JobContext, ProgressAndNotesWithoutAScheduler) {
  EncoderLock lock;
  ManualClock clock;
  SchedulerJobContext context = lone_context(lock, clock);
  context.progress(0.5);
  context.progress_message(0.6, "half");
  EXPECT_EQ(context.last_note(), std::nullopt);
  context.note("kept");
  EXPECT_EQ(context.last_note(), "kept");
  EXPECT_TRUE(context.checkpoint().has_value());
  EXPECT_FALSE(context.is_cancelled());
}

}  // namespace
}  // namespace corvelin
