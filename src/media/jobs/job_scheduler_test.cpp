/*
 * Tests the scheduler with real threads: limits, start order, pausing, cancelling, final statuses
 * and notices. Many bodies are held on named signals: a test waits for "<id> started" and lets the
 * job end with "<id> go". This fixes which jobs occupy slots before the next ones are submitted,
 * so a check for queued doesn't depend on timing. Bodies that only log their id show the order in
 * which waiting jobs ran. The observer test replaces the notifier's sleep with one it ends itself,
 * to count notices.
 */
#include "media/jobs/job_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "media/io/encode/encoder_lock.h"
#include "media/jobs/testing/job_test_support.h"

namespace corvelin {

// The scheduler's header befriends this struct by name, so it must stay in the named namespace,
// outside the anonymous one. It calls the private pause directly, without a checkpoint first
// deciding whether to yield.
struct JobSchedulerTestAccess {
  static void pause(JobScheduler& scheduler, const std::string& id) { scheduler.pause(id); }
};

namespace {

using testing::eventually;
using testing::eventually_state;
using testing::held_body;
using testing::prompt_timing;
using testing::Signals;
using K = AnalysisKind;

// Jobs that record the order in which they ran and end at once.
class RunLog {
 public:
  void add(std::string id) {
    std::lock_guard lock(mutex_);
    ran_.push_back(std::move(id));
  }
  // Returns a copy made under the lock, since jobs may still be adding to the log while a test
  // compares it.
  std::vector<std::string> ran() const {
    std::lock_guard lock(mutex_);
    return ran_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> ran_;
};

// The body shares ownership of the log, because a detached job thread can outlast the test that
// created it.
JobBody logged(std::shared_ptr<RunLog> log, std::string id) {
  return [log, id](JobContext&) -> Result<void, MediaError> {
    log->add(id);
    return {};
  };
}

std::vector<std::string> ids_in(const std::vector<JobStatus>& statuses) {
  std::vector<std::string> ids;
  for (const JobStatus& status : statuses) ids.push_back(status.id);
  return ids;
}

// Dereferences the optional unchecked, so the id must belong to a live or remembered job.
JobState state_of(const JobScheduler& scheduler, const std::string& id) { return scheduler.status(id)->state; }

TEST(JobScheduler, KindLimitsAndStartOrder) {
  auto signals = std::make_shared<Signals>();
  const auto scheduler = JobScheduler::create(prompt_timing());
  for (const std::string id : {"t1", "t2", "t3", "t4", "t5"})
    scheduler->submit(id, "med", K::thumbnails, Qos::utility, held_body(signals, id));
  // Two of the four slots are still free; it is the limit of two thumbnails jobs that keeps t3 to
  // t5 waiting.
  ASSERT_TRUE(signals->wait("t1 started") && signals->wait("t2 started"));
  EXPECT_EQ(state_of(*scheduler, "t3"), JobState::queued);
  EXPECT_EQ(state_of(*scheduler, "t5"), JobState::queued);

  signals->set("t2 go");
  ASSERT_TRUE(eventually_state(*scheduler, "t2", JobState::done));
  // t2's end frees one thumbnails slot, and t3 has the lowest sequence number among the equals
  // that wait.
  ASSERT_TRUE(signals->wait("t3 started"));
  EXPECT_EQ(state_of(*scheduler, "t4"), JobState::queued);
  // The signals are set ahead of time, so t4 and t5 find theirs ready when they start.
  for (const std::string id : {"t1", "t3", "t4", "t5"}) signals->set(id + " go");
  ASSERT_TRUE(eventually_state(*scheduler, "t5", JobState::done));
}

TEST(JobScheduler, WaitingJobsStartByPriorityThenRankAndBlockedKindsHoldNothingBack) {
  auto signals = std::make_shared<Signals>();
  auto log = std::make_shared<RunLog>();
  const auto scheduler = JobScheduler::create(prompt_timing());
  // Four running jobs fill every slot; the thumbnails and waveform kinds are at their limit.
  for (const std::string id : {"thumbs A", "thumbs B", "wave A", "wave B"})
    scheduler->submit(id, "med", id.starts_with("thumbs") ? K::thumbnails : K::waveform, Qos::utility,
                      held_body(signals, id));
  for (const std::string id : {"thumbs A", "thumbs B", "wave A", "wave B"}) ASSERT_TRUE(signals->wait(id + " started"));

  // Submitted in reverse rank order, all at one priority but the last.
  for (const K kind :
       {K::matte, K::isolatedVoice, K::proxy, K::transcript, K::thumbnails, K::loudness, K::waveform, K::converted})
    scheduler->submit(std::string(word_of(kind)), "med", kind, Qos::background,
                      logged(log, std::string(word_of(kind))));
  // Submitted last and of the highest rank number, so only its priority can bring it to the front.
  scheduler->submit("urgent matte", "med", K::matte, Qos::user_initiated, logged(log, "urgent matte"));

  // One slot: everything but the waveform job, whose kind is still full, runs through it one after another.
  signals->set("thumbs A go");
  // The plain matte job has the lowest priority and the last rank, so once it is done the other
  // jobs that could use the slot have run.
  ASSERT_TRUE(eventually_state(*scheduler, "matte", JobState::done));
  // After the urgent job the order follows the ranks -1, 1, 2, 3, 4, 5, 6. Rank 0, waveform, is
  // missing because wave A and wave B hold both places of its kind. The thumbnails job fits
  // because thumbs A has left.
  EXPECT_EQ(log->ran(), (std::vector<std::string>{"urgent matte", "converted", "loudness", "thumbnails", "transcript",
                                                  "proxy", "isolatedVoice", "matte"}));
  EXPECT_EQ(state_of(*scheduler, "waveform"), JobState::queued);
  // Frees a waveform place, and the job passed over so far can start.
  signals->set("wave A go");
  ASSERT_TRUE(eventually_state(*scheduler, "waveform", JobState::done));
  for (const std::string id : {"thumbs B", "wave B"}) signals->set(id + " go");
  ASSERT_TRUE(eventually_state(*scheduler, "wave B", JobState::done));
}

TEST(JobScheduler, ProxyAndMatteRunOneAtATime) {
  auto signals = std::make_shared<Signals>();
  const auto scheduler = JobScheduler::create(prompt_timing());
  scheduler->submit("matte", "med", K::matte, Qos::utility, held_body(signals, "matte"));
  ASSERT_TRUE(signals->wait("matte started"));
  scheduler->submit("proxy", "med", K::proxy, Qos::utility, held_body(signals, "proxy"));
  scheduler->submit("wave", "med", K::waveform, Qos::utility, held_body(signals, "wave"));
  ASSERT_TRUE(signals->wait("wave started"));  // a later job of another kind is not held back
  // Neither the proxy limit nor the total stops it, with no proxy running and two of four slots in
  // use. Only the limit shared by proxy and matte does.
  EXPECT_EQ(state_of(*scheduler, "proxy"), JobState::queued);
  signals->set("matte go");
  ASSERT_TRUE(signals->wait("proxy started"));
  for (const std::string id : {"proxy", "wave"}) signals->set(id + " go");
  ASSERT_TRUE(eventually_state(*scheduler, "proxy", JobState::done));
}

// The job "second" is submitted again with a priority above, equal to and below its own. Only the
// higher one moves it ahead of "first".
TEST(JobScheduler, DuplicateSubmissionsOnlyRaisePriority) {
  struct Case {
    Qos again;
    std::vector<std::string> order;
  };
  const std::vector<Case> cases = {
      {Qos::user_initiated, {"second", "first"}},
      {Qos::utility, {"first", "second"}},
      {Qos::background, {"first", "second"}},
  };
  for (const Case& c : cases) {
    auto signals = std::make_shared<Signals>();
    auto log = std::make_shared<RunLog>();
    const auto scheduler = JobScheduler::create(prompt_timing());
    // Holds the single transcript place, so that both later jobs are still waiting when the
    // duplicate arrives.
    scheduler->submit("blocker", "med", K::transcript, Qos::user_initiated, held_body(signals, "blocker"));
    ASSERT_TRUE(signals->wait("blocker started"));
    scheduler->submit("first", "med", K::transcript, Qos::utility, logged(log, "first"));
    scheduler->submit("second", "med", K::transcript, Qos::utility, logged(log, "second"));
    // The duplicate names another kind, media id and body. Taken as a new job, it could start at
    // once in a free waveform place and would log "second again".
    EXPECT_EQ(scheduler->submit("second", "other", K::waveform, c.again, logged(log, "second again")), "second");
    EXPECT_EQ(scheduler->status("second")->kind, K::transcript);
    signals->set("blocker go");
    // Waits for both bodies to have run before comparing, as the log fills from the job threads.
    ASSERT_TRUE(eventually([&] { return log->ran().size() == 2; }));
    EXPECT_EQ(log->ran(), c.order) << word_of(c.again);
  }
}

TEST(JobScheduler, ResubmittingAJobCancelledWhileRunningStartsNothing) {
  auto signals = std::make_shared<Signals>();
  auto log = std::make_shared<RunLog>();
  const auto scheduler = JobScheduler::create(prompt_timing());
  scheduler->submit("job", "med", K::waveform, Qos::utility, held_body(signals, "job"));
  ASSERT_TRUE(signals->wait("job started"));
  // This only tells the job's context. The body is waiting for its signal and hasn't checked, so
  // the entry stays and still reads running.
  scheduler->cancel_id("job");
  EXPECT_EQ(state_of(*scheduler, "job"), JobState::running);
  // The id is still live, so this raises the priority and drops the new body; it doesn't queue a
  // second run.
  scheduler->submit("job", "med", K::waveform, Qos::user_initiated, logged(log, "job again"));
  signals->set("job go");
  // The cancellation decides the final state, whatever the body returns after its signal.
  ASSERT_TRUE(eventually_state(*scheduler, "job", JobState::cancelled));
  EXPECT_EQ(scheduler->status("job")->message, std::nullopt);
  // One status shows that the second submission left no entry of its own behind.
  EXPECT_EQ(scheduler->statuses().size(), 1u);
  EXPECT_TRUE(log->ran().empty());
}

// A body that waits for "<id> check", passes one checkpoint, says "<id> checked" with the result and waits for
// "<id> go". A failed checkpoint is its result.
JobBody checkpointing_body(std::shared_ptr<Signals> signals, std::string id) {
  return [signals, id](JobContext& context) -> Result<void, MediaError> {
    signals->set(id + " started");
    signals->wait(id + " check");
    Result<void, MediaError> checked = context.checkpoint();
    signals->set(id + (checked ? " checked" : " cancelled"));
    if (!checked) return checked;
    signals->wait(id + " go");
    return {};
  };
}

TEST(JobScheduler, RunningJobPausesForAMoreUrgentOneOfItsKind) {
  auto signals = std::make_shared<Signals>();
  const auto scheduler = JobScheduler::create(prompt_timing());
  scheduler->submit("slow", "med", K::transcript, Qos::background, checkpointing_body(signals, "slow"));
  ASSERT_TRUE(signals->wait("slow started"));
  scheduler->submit("urgent", "med", K::transcript, Qos::user_initiated, held_body(signals, "urgent"));
  // Submitting never interrupts a running job. The urgent one has to wait until slow reaches its
  // checkpoint.
  EXPECT_EQ(state_of(*scheduler, "urgent"), JobState::queued);

  signals->set("slow check");
  ASSERT_TRUE(signals->wait("urgent started"));
  // pause writes this status before its pump starts the urgent job, so it is in place by now. A
  // paused job reads as queued, and the message tells it from one that never ran.
  EXPECT_EQ(scheduler->status("slow"),
            (JobStatus{"slow", K::transcript, "med", JobState::queued, 0, "Paused for more urgent work"}));
  // The checkpoint hasn't returned: slow's thread is still asleep inside it.
  EXPECT_FALSE(signals->is_set("slow checked"));

  signals->set("urgent go");
  ASSERT_TRUE(signals->wait("slow checked"));
  // The pump that resumes slow sets it running and clears the pause message before waking its
  // thread, so both show once the checkpoint has returned.
  EXPECT_EQ(scheduler->status("slow"), (JobStatus{"slow", K::transcript, "med", JobState::running, 0, std::nullopt}));
  signals->set("slow go");
  ASSERT_TRUE(eventually_state(*scheduler, "slow", JobState::done));
}

TEST(JobScheduler, YieldsOnlyWithinAKindOrFromMatteToProxy) {
  struct Case {
    K running;
    K waiting;
    bool yields;
  };
  // At equal priority, matte (rank 6) gives way to proxy (rank 4) but not the reverse. The two
  // count as one kind because they share a single place. Transcript and waveform share none, so
  // priority makes no difference there.
  const std::vector<Case> cases = {
      {K::matte, K::proxy, true},
      {K::proxy, K::matte, false},
      {K::transcript, K::waveform, false},
  };
  for (const Case& c : cases) {
    auto signals = std::make_shared<Signals>();
    const auto scheduler = JobScheduler::create(prompt_timing());
    // Three other jobs take the slots the waiting job could otherwise have.
    for (const std::string id : {"thumbs", "loud A", "loud B"})
      scheduler->submit(id, "med", id == "thumbs" ? K::thumbnails : K::loudness, Qos::utility, held_body(signals, id));
    // Takes the fourth and last slot, which leaves the job submitted next without room whatever
    // its kind.
    scheduler->submit("running", "med", c.running, Qos::utility, checkpointing_body(signals, "running"));
    ASSERT_TRUE(signals->wait("running started"));
    // The waveform rival gets the higher priority, so that only its different kind can explain why
    // the transcript doesn't yield.
    const Qos rival = c.waiting == K::waveform ? Qos::user_initiated : Qos::utility;
    scheduler->submit("waiting", "med", c.waiting, rival, held_body(signals, "waiting"));
    signals->set("running check");
    if (c.yields) {
      ASSERT_TRUE(signals->wait("waiting started"));
      EXPECT_EQ(state_of(*scheduler, "running"), JobState::queued);
      signals->set("waiting go");
    } else {
      // The checkpoint returns although a rival waits, and the body then holds its slot until
      // "running go".
      ASSERT_TRUE(signals->wait("running checked"));
      EXPECT_EQ(state_of(*scheduler, "waiting"), JobState::queued);
    }
    // In the yielding case this shows that the paused job resumed once its rival had ended;
    // otherwise the signal is already set.
    ASSERT_TRUE(signals->wait("running checked"));
    for (const std::string id : {"running", "thumbs", "loud A", "loud B", "waiting"}) signals->set(id + " go");
    ASSERT_TRUE(eventually_state(*scheduler, "waiting", JobState::done)) << word_of(c.running);
  }
}

TEST(JobScheduler, PauseWithoutARivalReturnsAtOnce) {
  auto signals = std::make_shared<Signals>();
  const auto scheduler = JobScheduler::create(prompt_timing());
  // The body captures a weak pointer, since a shared one would let the job keep its own scheduler
  // alive.
  std::weak_ptr<JobScheduler> weak = scheduler;
  scheduler->submit("job", "med", K::transcript, Qos::background,
                    [weak, signals](JobContext&) -> Result<void, MediaError> {
                      // With nothing else waiting, the pump inside pause picks this same job again
                      // and clears its flag, so the wait ends without another thread's help.
                      JobSchedulerTestAccess::pause(*weak.lock(), "job");
                      signals->set("returned");
                      return {};
                    });
  ASSERT_TRUE(signals->wait("returned"));
  ASSERT_TRUE(eventually_state(*scheduler, "job", JobState::done));
  // The pause message was set for a moment and must not remain in the final status.
  EXPECT_EQ(scheduler->status("job")->message, std::nullopt);
}

TEST(JobScheduler, Cancelling) {
  auto signals = std::make_shared<Signals>();
  auto log = std::make_shared<RunLog>();
  const auto scheduler = JobScheduler::create(prompt_timing());
  scheduler->submit("running", "med", K::waveform, Qos::utility, checkpointing_body(signals, "running"));
  scheduler->submit("slow", "med", K::transcript, Qos::background, checkpointing_body(signals, "slow"));
  for (const std::string id : {"running", "slow"}) ASSERT_TRUE(signals->wait(id + " started"));
  // Together with the signal below, this puts slow to sleep in its checkpoint while urgent holds
  // the transcript place.
  scheduler->submit("urgent", "med", K::transcript, Qos::user_initiated, held_body(signals, "urgent"));
  signals->set("slow check");
  ASSERT_TRUE(signals->wait("urgent started"));
  // Stays queued behind urgent, so the cancellation below meets a job that hasn't started.
  scheduler->submit("waiting", "med", K::transcript, Qos::utility, logged(log, "waiting"));

  // Waiting: gone at once, never run.
  scheduler->cancel_id("waiting");
  EXPECT_EQ(scheduler->status("waiting"), (JobStatus{"waiting", K::transcript, "med", JobState::cancelled, 0, {}}));
  // Running: running until it checks.
  scheduler->cancel_id("running");
  // The body is still waiting for "running check" and hasn't looked at its context.
  EXPECT_EQ(state_of(*scheduler, "running"), JobState::running);
  signals->set("running check");
  ASSERT_TRUE(signals->wait("running cancelled"));
  ASSERT_TRUE(eventually_state(*scheduler, "running", JobState::cancelled));
  EXPECT_EQ(scheduler->status("running")->message, std::nullopt);
  // Paused: woken, and its checkpoint fails.
  scheduler->cancel_id("slow");
  // Urgent still holds the only transcript place, so it is the cancellation that wakes slow, not a
  // free slot.
  ASSERT_TRUE(signals->wait("slow cancelled"));
  ASSERT_TRUE(eventually_state(*scheduler, "slow", JobState::cancelled));
  EXPECT_EQ(scheduler->status("slow")->message, std::nullopt);

  // Urgent is the only live job left. It is told here and ends after its signal.
  scheduler->cancel_all();
  signals->set("urgent go");
  ASSERT_TRUE(eventually_state(*scheduler, "urgent", JobState::cancelled));
  EXPECT_TRUE(log->ran().empty());
  // An id that matches no entry is ignored, and no cancelled status is recorded for it.
  scheduler->cancel_id("unknown");
  EXPECT_EQ(scheduler->status("unknown"), std::nullopt);
}

TEST(JobScheduler, ProgressNotesAndEnds) {
  struct Case {
    std::string id;
    std::function<Result<void, MediaError>(JobContext&)> body;
    JobStatus expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // These bodies fail on purpose: a job that succeeds has its progress set to 1, which would hide
  // the reported fraction.
  auto reporting = [](double fraction, std::optional<std::string> message) {
    return [=](JobContext& context) -> Result<void, MediaError> {
      if (message)
        context.progress_message(fraction, *message);
      else
        context.progress(fraction);
      return unexpected(MediaError::failed("stop here"));
    };
  };
  // Fractions are held to the range 0 to 1: 1.7 becomes 1, -0.2 and NaN become 0, and 0.25 stays.
  // The failure text replaces a message sent along with the progress, such as "half".
  const std::vector<Case> cases = {
      {"above", reporting(1.7, std::nullopt), {"above", K::loudness, "m", JobState::failed, 1, "stop here"}},
      {"below", reporting(-0.2, "half"), {"below", K::loudness, "m", JobState::failed, 0, "stop here"}},
      {"nan", reporting(nan, std::nullopt), {"nan", K::loudness, "m", JobState::failed, 0, "stop here"}},
      {"inside", reporting(0.25, std::nullopt), {"inside", K::loudness, "m", JobState::failed, 0.25, "stop here"}},
      {"noted",
       [](JobContext& context) -> Result<void, MediaError> {
         // The last note becomes the final message, while "working", sent with the progress in
         // between, is only shown while the job runs.
         context.note("first");
         context.progress_message(0.5, "working");
         context.note("last");
         return {};
       },
       {"noted", K::loudness, "m", JobState::done, 1, "last"}},
      {"quiet",
       [](JobContext&) -> Result<void, MediaError> { return {}; },
       {"quiet", K::loudness, "m", JobState::done, 1, std::nullopt}},
      {"throws",
       [](JobContext&) -> Result<void, MediaError> { throw std::runtime_error("boom"); },
       {"throws", K::loudness, "m", JobState::failed, 0, "boom"}},
      {"unreadable",
       [](JobContext&) -> Result<void, MediaError> {
         return unexpected(MediaError::unreadable("a.mov", "the file is missing"));
       },
       {"unreadable", K::loudness, "m", JobState::failed, 0, "Can't read a.mov: the file is missing"}},
  };
  const auto scheduler = JobScheduler::create(prompt_timing());
  for (const Case& c : cases) {
    scheduler->submit(c.id, "m", K::loudness, Qos::utility, c.body);
    // Compares by the order of the states, so that the wait ends with a failed job as well as a
    // done one.
    ASSERT_TRUE(eventually([&] { return scheduler->status(c.id)->state >= JobState::done; })) << c.id;
    EXPECT_EQ(scheduler->status(c.id), c.expected) << c.id;
  }
}

TEST(JobScheduler, RemembersTheLast100FinalStatuses) {
  const auto scheduler = JobScheduler::create(prompt_timing());
  auto run = [&](const std::string& id, bool ok) {
    scheduler->submit(id, "m", K::waveform, Qos::utility, [ok](JobContext&) -> Result<void, MediaError> {
      if (ok) return {};
      return unexpected(MediaError::failed("again"));
    });
    return eventually_state(*scheduler, id, ok ? JobState::done : JobState::failed);
  };
  ASSERT_TRUE(run("twice", true));
  // Two runs under one id leave a single remembered status, so "twice" takes one place of the
  // hundred, not two.
  ASSERT_TRUE(run("twice", false));
  // Each run is awaited before the next is submitted, which makes the order of finishing, and so
  // of the list, certain.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(run("job " + std::to_string(i), true));
  EXPECT_EQ(scheduler->status("job 0")->state, JobState::done);
  EXPECT_EQ(scheduler->status("twice"), std::nullopt);  // a hundred others finished after it
  const std::vector<JobStatus> statuses = scheduler->statuses();
  ASSERT_EQ(statuses.size(), 100u);
  // The list runs from newest to oldest, so the last job to finish comes first.
  EXPECT_EQ(statuses.front().id, "job 99");
  EXPECT_EQ(statuses.back().id, "job 0");

  // Running a remembered id again replaces its status instead of adding one. The count stays at
  // 100 and the new result moves to the front.
  ASSERT_TRUE(run("job 5", false));
  EXPECT_EQ(scheduler->statuses().size(), 100u);
  EXPECT_EQ(scheduler->statuses().front(), (JobStatus{"job 5", K::waveform, "m", JobState::failed, 0, "again"}));
}

TEST(JobScheduler, StatusesListRunningThenWaitingThenRemembered) {
  auto signals = std::make_shared<Signals>();
  auto log = std::make_shared<RunLog>();
  const auto scheduler = JobScheduler::create(prompt_timing());
  scheduler->submit("old", "m", K::loudness, Qos::utility, logged(log, "old"));
  scheduler->submit("older", "m", K::loudness, Qos::utility, logged(log, "older"));
  ASSERT_TRUE(eventually_state(*scheduler, "older", JobState::done));
  ASSERT_TRUE(eventually_state(*scheduler, "old", JobState::done));
  // Two loudness jobs may run side by side and finish in either order, so the order is read from
  // the scheduler, not assumed.
  const std::vector<std::string> finished = {ids_in(scheduler->statuses())};

  scheduler->submit("t run", "m", K::transcript, Qos::background, held_body(signals, "t run"));
  scheduler->submit("w run", "m", K::waveform, Qos::user_initiated, held_body(signals, "w run"));
  for (const std::string id : {"t run", "w run"}) ASSERT_TRUE(signals->wait(id + " started"));
  scheduler->submit("t late", "m", K::transcript, Qos::background, logged(log, "t late"));
  scheduler->submit("t early", "m", K::transcript, Qos::utility, logged(log, "t early"));
  // Running jobs come first, w run ahead by priority although it was submitted later. Among the
  // waiting ones, t early at utility precedes t late at background for the same reason. The
  // finished ones follow.
  std::vector<std::string> expected = {"w run", "t run", "t early", "t late"};
  expected.insert(expected.end(), finished.begin(), finished.end());
  EXPECT_EQ(ids_in(scheduler->statuses()), expected);
  // Drops both waiting transcript jobs, so they don't start when t run gives up its place.
  scheduler->cancel_all();
  for (const std::string id : {"t run", "w run"}) signals->set(id + " go");
  ASSERT_TRUE(eventually_state(*scheduler, "t run", JobState::cancelled));
}

// Notifier waits that last until the test ends one. Shared with the notifier threads, which may outlive the test.
class HeldSleeps : public std::enable_shared_from_this<HeldSleeps> {
 public:
  // Must be called on an object owned by a shared_ptr, because the sleep function captures one. It
  // ignores the requested delay and blocks until woken.
  JobTiming timing() {
    return {[] { return std::chrono::steady_clock::now(); },
            [self = shared_from_this()](std::chrono::nanoseconds) { self->sleep(); }};
  }
  int sleeping() {
    std::lock_guard lock(mutex_);
    return sleeping_;
  }
  void wake_one() {
    std::lock_guard lock(mutex_);
    // A count instead of a flag, so a wake-up given before any thread sleeps isn't lost.
    ++woken_;
    changed_.notify_all();
  }

 private:
  void sleep() {
    std::unique_lock lock(mutex_);
    ++sleeping_;
    // Each sleeper uses up one wake-up, so a single wake_one ends a single sleep even though the
    // whole group is notified.
    changed_.wait(lock, [&] { return woken_ > 0; });
    --woken_;
    // Lowered before the notifier goes on to call its observers. Once they have been heard, a
    // count of 0 therefore means that no other notifier is asleep.
    --sleeping_;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int sleeping_ = 0;
  int woken_ = 0;
};

// What observers were told, by whom.
struct Heard {
  std::mutex mutex;
  std::vector<std::string> calls;
  std::vector<JobStatus> last;

  std::vector<std::string> calls_so_far() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

// Shares ownership of the record, as a notifier thread may still call the observer after the test
// has returned.
JobObserver recording(std::shared_ptr<Heard> heard, std::string name) {
  return [heard, name](const std::vector<JobStatus>& statuses) {
    std::lock_guard lock(heard->mutex);
    heard->calls.push_back(name);
    heard->last = statuses;
  };
}

TEST(JobScheduler, ObserversHearOfABurstOnce) {
  const auto sleeps = std::make_shared<HeldSleeps>();
  auto signals = std::make_shared<Signals>();
  const auto heard = std::make_shared<Heard>();
  const auto scheduler = JobScheduler::create(sleeps->timing());
  const std::uint64_t first = scheduler->observe(recording(heard, "first"));
  const std::uint64_t second = scheduler->observe(recording(heard, "second"));
  EXPECT_NE(first, second);
  EXPECT_EQ(sleeps->sleeping(), 0);  // adding an observer is no change

  scheduler->submit("job", "m", K::waveform, Qos::utility, [signals](JobContext& context) -> Result<void, MediaError> {
    // With the submission and the start, these are several changes in a row. The first one starts
    // the notifier and the others find a notice pending.
    for (const double fraction : {0.1, 0.2, 0.3}) context.progress(fraction);
    signals->set("reported");
    signals->wait("go");
    return {};
  });
  ASSERT_TRUE(signals->wait("reported"));
  ASSERT_TRUE(eventually([&] { return sleeps->sleeping() == 1; }));
  sleeps->wake_one();
  ASSERT_TRUE(eventually([&] { return heard->calls_so_far().size() == 2; }));
  // Observers are kept in a map by number, so they are called in the order they were added.
  EXPECT_EQ(heard->calls_so_far(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(sleeps->sleeping(), 0);  // the whole burst had one notifier
  {
    // The record is read directly here, so its lock is needed against the notifier thread.
    std::lock_guard lock(heard->mutex);
    // The snapshot is taken after the sleep, so it shows the last fraction, 0.3, not the one that
    // was current when the notice was scheduled.
    EXPECT_EQ(heard->last, (std::vector{JobStatus{"job", K::waveform, "m", JobState::running, 0.3, std::nullopt}}));
  }

  scheduler->remove_observer(first);
  // Removing a number that was never given out does nothing.
  scheduler->remove_observer(12345);
  const std::uint64_t third = scheduler->observe(recording(heard, "third"));
  // Numbers only grow and a removed one isn't given out again, so an old number can't remove a
  // newer observer.
  EXPECT_GT(third, second);
  signals->set("go");
  ASSERT_TRUE(eventually_state(*scheduler, "job", JobState::done));
  ASSERT_TRUE(eventually([&] { return sleeps->sleeping() == 1; }));
  sleeps->wake_one();
  ASSERT_TRUE(eventually([&] { return heard->calls_so_far().size() == 4; }));
  // The job's end brings one more call each for second and third, four in all; first was removed
  // after its only call.
  EXPECT_EQ(heard->calls_so_far(), (std::vector<std::string>{"first", "second", "second", "third"}));
}

TEST(JobScheduler, TeardownCancelsStartedJobsAndDropsWaitingOnes) {
  auto signals = std::make_shared<Signals>();
  auto log = std::make_shared<RunLog>();
  auto scheduler = JobScheduler::create(prompt_timing());
  scheduler->submit("running", "m", K::proxy, Qos::utility, [signals](JobContext& context) -> Result<void, MediaError> {
    signals->set("started");
    // Polls until the check fails, which here happens only once the scheduler's destructor has
    // cancelled the job's context.
    const bool cancelled = eventually([&] { return !context.check_cancellation(); });
    signals->set(cancelled ? "cancelled" : "never cancelled");
    // The scheduler may already be gone at this point, so this also exercises a checkpoint without
    // one.
    return context.checkpoint();
  });
  // Matte shares its place with the running proxy job, so this one is certain to be waiting at
  // teardown.
  scheduler->submit("waiting", "m", K::matte, Qos::utility, logged(log, "waiting"));
  ASSERT_TRUE(signals->wait("started"));
  // The notifier may hold the scheduler for a moment; the last one to let go tears it down.
  scheduler.reset();
  ASSERT_TRUE(signals->wait("cancelled"));
  // The waiting job was dropped with the scheduler, and its body never ran.
  EXPECT_TRUE(log->ran().empty());
}

}  // namespace
}  // namespace corvelin
