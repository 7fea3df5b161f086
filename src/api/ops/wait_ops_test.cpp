/*
 * Checks wait against scripted analysis states, jobs and exports on a stepped clock, so even a
 * day-long time-out passes without real waiting. The fixture gives one media item sound, adds
 * another without, and builds a service that shares its scripted source with the test. Each test
 * sets up the starting state and calls wait; where something must change during the wait, the
 * clock's on_sleep hook changes it between two passes. The reply and the recorded sleeps then show
 * what finished, what stayed pending and how many passes it took. Tests that count sleeps over
 * several waits give each one a fresh clock.
 */
#include "api/ops/wait_ops.h"

#include <gtest/gtest.h>

#include "api/ops/render_jobs.h"
#include "api/service/service_state.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/scripted_analysis.h"
#include "media/analysis/matte/rvm_matte.h"

namespace corvelin {
namespace {

using namespace std::chrono_literals;
using namespace test_timeline;
using testing_support::ScriptedAnalysis;
using testing_support::SteppedClock;

// The kind is always waveform because the jobs target waits for analysis jobs in general, and the
// message starts empty, so a test that expects one has to set it.
JobStatus job(std::string id, std::string media, JobState state, double progress = 0) {
  return JobStatus{std::move(id), AnalysisKind::waveform, std::move(media), state, progress, std::nullopt};
}

class WaitTest : public EngineFixture {
 protected:
  // The session is opened with the project first. The service left by that step is then shut down
  // and replaced by one over the same session that reads from analysis_.
  void SetUp() override {
    EngineFixture::SetUp();
    Project p = starting_project();
    MediaItem& camera = p.media[0];
    camera.path = "take-camera.mov";
    camera.hasAudio = true;
    MediaItem silent = MediaItem::with_id("med_s", "silent.mov", MediaKind::video, MediaRole::screen);
    silent.hasVideo = true;
    p.media.push_back(silent);
    open(true, p);
    service_->shutdown();
    service_ = EngineService::create(session_, true, analysis_);
  }

  Result<WaitResult, ServiceError> wait(WaitRequest request) {
    return wait_ops::wait(*service_, request, clock_.clock());
  }
  // Joins the items as "path:state" in reply order, so one comparison checks count, order and
  // states. An item without a path shows as ":state".
  static std::string names(const std::vector<WaitItem>& items) {
    std::string out;
    for (const WaitItem& item : items) out += (out.empty() ? "" : " ") + item.path + ":" + item.state;
    return out;
  }

  // Shared with the service, so a change made here, even from a sleep hook, is what the next pass
  // of a running wait reads.
  std::shared_ptr<ScriptedAnalysis> analysis_ = std::make_shared<ScriptedAnalysis>();
  SteppedClock clock_;
};

// The transcript stays queued throughout, so only the time-out can end these waits. -5 is raised
// to 0 and gives a single pass without sleeping; 0.6 s takes sleeps of 250, 250 and 100 ms; 100000
// is cut to 86400 s, which is 345600 quarter seconds.
TEST_F(WaitTest, TimeOutIsClampedAndEachPassIsAtMostAQuarterSecondApart) {
  analysis_->need_list = {ScriptedAnalysis::need("med_a", AnalysisKind::transcript)};
  analysis_->states[{AnalysisKind::transcript, "med_a"}] = {MediaAnalysisResultState::Queued{}};
  const struct {
    double timeout;
    std::size_t sleeps;
    double elapsed;
  } cases[] = {{-5, 0, 0}, {0, 0, 0}, {0.6, 3, 0.6}, {100000, 345600, 86400}};
  for (const auto& c : cases) {
    clock_ = SteppedClock{};
    WaitRequest request;
    request.what = WaitTarget::transcript;
    request.timeout = c.timeout;
    const WaitResult result = *wait(request);
    EXPECT_TRUE(result.timedOut) << c.timeout;
    EXPECT_FALSE(result.done);
    EXPECT_EQ(names(result.pending), "take-camera.mov:queued");
    EXPECT_EQ(clock_.sleeps.size(), c.sleeps) << c.timeout;
    EXPECT_NEAR(result.elapsed, c.elapsed, 1e-6) << c.timeout;
    for (auto span : clock_.sleeps) EXPECT_LE(span, 250ms);
  }
  EXPECT_EQ(analysis_->needed_requests, 4);  // every wait queues what the project needs first
}

// An empty request falls back to the jobs target, and with no jobs it is done on the first pass. A
// word outside WaitTarget is refused by name; for the wrongly typed time-out only the 11-character
// error prefix is compared.
TEST_F(WaitTest, NothingPendingAnswersAtOnce) {
  const auto reply = this->reply(ServiceOperation::wait, "");
  EXPECT_NE(reply.find(R"("what":"jobs")"), std::string::npos) << reply;
  EXPECT_NE(reply.find(R"("done":true)"), std::string::npos) << reply;
  EXPECT_NE(reply.find(R"("finished":[],"pending":[])"), std::string::npos) << reply;
  EXPECT_EQ(this->reply(ServiceOperation::wait, R"({"what":"subtitles"})"),
            "badRequest: cannot initialize WaitTarget from invalid String value subtitles");
  EXPECT_EQ(this->reply(ServiceOperation::wait, R"({"timeout":"soon"})").substr(0, 11), "badRequest:");
}

// A job is reported as finished only if this wait saw it pending. j1 is done before the first pass
// and so never appears, while j2 goes from queued to running to failed over two sleeps and does.
TEST_F(WaitTest, JobsSeenDuringTheWaitBecomeFinishedAndEarlierOnesStayUnreported) {
  analysis_->job_list = {job("j1", "med_a", JobState::done), job("j2", "med_a", JobState::queued),
                         job("j3", "med_gone", JobState::running, 0.4), job("j4", "med_s", JobState::queued)};
  clock_.on_sleep = [&](std::size_t slept) {
    if (slept == 1) analysis_->job_list[1].state = JobState::running;
    if (slept == 2) {
      analysis_->job_list[1].state = JobState::failed;
      analysis_->job_list[1].message = "no sound";
      analysis_->job_list[2].state = JobState::done;
    }
  };
  WaitRequest request;
  // Limits the wait to one item's jobs. j4 belongs to med_s and stays queued, yet the wait still
  // ends as done.
  request.media = {"med_a"};
  request.timeout = 10;
  WaitResult only_a = *wait(request);
  EXPECT_TRUE(only_a.done);
  EXPECT_EQ(names(only_a.finished), "take-camera.mov:failed");
  EXPECT_EQ(only_a.finished[0].message, "no sound");

  analysis_->job_list = {job("j1", "med_a", JobState::done), job("j2", "med_a", JobState::queued),
                         job("j3", "med_gone", JobState::running, 0.4)};
  // A new clock also drops the earlier hook, which would otherwise go on changing the replaced job
  // list.
  clock_ = SteppedClock{};
  clock_.on_sleep = [&](std::size_t) {
    for (JobStatus& status : analysis_->job_list) status.state = JobState::done;
  };
  request.media.reset();
  const WaitResult all = *wait(request);
  EXPECT_EQ(names(all.finished), "take-camera.mov:done med_gone:done");  // a job of removed media shows its ID
  // A job status always carries a progress number, but an item shows it only while the job runs.
  EXPECT_FALSE(all.finished[0].progress);

  analysis_->job_list = {job("j5", "med_a", JobState::running, 0.25)};
  clock_ = SteppedClock{};
  request.timeout = 0;
  const WaitResult running = *wait(request);
  ASSERT_EQ(running.pending.size(), 1u);
  EXPECT_EQ(running.pending[0].progress, 0.25);
}

// Without any scripted need list, the answer depends on the media named: a ready result is
// reported, and a result that nothing will make is refused with the reason instead of being waited
// for until the time-out.
TEST_F(WaitTest, AnalysisTargetsNeedSomethingToMakeTheResult) {
  WaitRequest request;
  request.what = WaitTarget::transcript;
  request.media = {"med_s"};
  EXPECT_EQ(wait(request).error().message, "silent.mov has no sound, so it has no transcript.");
  // One unknown name fails the whole request, even though med_a can be resolved.
  request.media = {"med_a", "nothing"};
  EXPECT_EQ(wait(request).error().code, "notFound");

  Transcript words;
  words.words = {{"one", {}, {}, {}, {}}, {"two", {}, {}, {}, {}}, {"three", {}, {}, {}, {}}};
  analysis_->transcripts["med_a"] = words;
  analysis_->ready.insert({AnalysisKind::transcript, "med_a"});
  analysis_->states[{AnalysisKind::transcript, "med_a"}] = {MediaAnalysisResultState::Ready{}};
  // The media ID, a clip ID and the path all lead to the same item, so the reply must hold one
  // entry, not three.
  request.media = {"med_a", "a", "take-camera.mov"};  // one file, three names
  const WaitResult ready = *wait(request);
  EXPECT_TRUE(ready.done);
  ASSERT_EQ(ready.finished.size(), 1u);
  EXPECT_EQ(ready.finished[0].state, "ready");
  EXPECT_EQ(ready.finished[0].words, 3);

  request.what = WaitTarget::proxy;
  request.media = {"med_a"};
  EXPECT_EQ(wait(request).error().message,
            "take-camera.mov gets no proxy: they're made for large video on the timeline, and it isn't one.");
  request.what = WaitTarget::voice;
  EXPECT_EQ(wait(request).error().message, "Nothing makes isolatedVoice for take-camera.mov.");
}

TEST_F(WaitTest, ItemStatesAndTheMattingNote) {
  AnalysisNeedsNeed matte = ScriptedAnalysis::need("med_a", AnalysisKind::matte);
  matte.matte_mode = CutoutMode::personAndProps;
  analysis_->need_list = {matte, ScriptedAnalysis::need("med_s", AnalysisKind::matte),
                          ScriptedAnalysis::need("med_gone", AnalysisKind::matte)};
  analysis_->states[{AnalysisKind::matte, "med_a"}] = {MediaAnalysisResultState::Running{0.5}};
  // Unavailable is reported as failed, which counts as finished, so this file does not hold the
  // wait open.
  analysis_->states[{AnalysisKind::matte, "med_s"}] = {MediaAnalysisResultState::Unavailable{}};
  analysis_->model_missing = true;
  WaitRequest request;
  request.what = WaitTarget::matte;
  request.timeout = 0;
  const WaitResult result = *wait(request);
  EXPECT_EQ(names(result.finished), "silent.mov:failed");  // needs of media not in the project are left out
  EXPECT_EQ(result.finished[0].message,
            "The engine can't read the file. Is it missing? (`nimbrello relink` finds moved files.)");
  ASSERT_EQ(result.pending.size(), 1u);
  EXPECT_EQ(result.pending[0].mode, "personAndProps");
  EXPECT_EQ(result.pending[0].progress, 0.5);
  EXPECT_EQ(result.note, RVMMatte::missing_note());

  // The model is still marked missing here; only the target has changed.
  request.what = WaitTarget::transcript;
  EXPECT_FALSE(wait(request)->note);  // the note is for mattes only
}

TEST_F(WaitTest, ExportsThatEndAreFinishedWithOrWithoutTheirEvent) {
  {
    // The guard is scoped to this block so that the lock is released before wait runs on the same
    // thread.
    std::lock_guard guard(service_->state()->mutex);
    service_->state()->running_exports["exp_1"] = ExportJob::create("exp_1", "/out/one.mp4", "web");
    service_->state()->running_exports["exp_2"] = ExportJob::create("exp_2", "/out/two.mp4", "web");
  }
  // Both exports end during the first sleep in different ways: exp_1 through finish_export, and
  // exp_2 by just vanishing from the running list. The hook locks the state itself, which relies
  // on wait holding no lock while it sleeps.
  clock_.on_sleep = [&](std::size_t) {
    ExportJob done = ExportJob::create("exp_1", "/out/one.mp4", "web");
    done.state = ExportJobState::done;
    done.progress = 1;
    render_jobs::finish_export(*service_->state(), service_->events(), done);
    std::lock_guard guard(service_->state()->mutex);
    service_->state()->running_exports.erase("exp_2");  // ends without a word
  };
  WaitRequest request;
  request.what = WaitTarget::export_;
  request.timeout = 5;
  const WaitResult result = *wait(request);
  EXPECT_TRUE(result.done);
  // exp_2 left no final status, so its item is done but has neither path nor progress.
  EXPECT_EQ(names(result.finished), "/out/one.mp4:done :done");
  EXPECT_FALSE(result.finished[1].progress);
  EXPECT_EQ(result.finished[1].kind, "export");
  EXPECT_FALSE(result.finished[1].mediaID);
}

// The job never leaves the queue, so without a cancel or a departed caller these waits would last
// the default 600 seconds.
TEST_F(WaitTest, ACancelledEngineOrAGoneCallerEndsTheWait) {
  analysis_->job_list = {job("j1", "med_a", JobState::queued)};
  clock_.on_sleep = [&](std::size_t slept) {
    if (slept == 2) service_->cancel();
  };
  WaitRequest request;
  const auto cancelled = wait(request);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().code, "unavailable");
  EXPECT_TRUE(cancelled.error().message.starts_with("Cancelled. The operation couldn\u2019t be completed. ("));
  EXPECT_EQ(clock_.sleeps.size(), 2u);

  service_ = EngineService::create(session_, true, analysis_);
  // The old hook must go: it cancels whatever service_ points to on the second sleep, which would
  // now be the new service.
  clock_ = SteppedClock{};
  int asked = 0;
  // The caller is asked once a pass. The first three answers are false and each is followed by a
  // sleep; the fourth ends the wait, hence three sleeps.
  const auto gone = wait_ops::wait(*service_, request, clock_.clock(), [&] { return ++asked > 3; });
  ASSERT_FALSE(gone);
  EXPECT_EQ(clock_.sleeps.size(), 3u);
}

}  // namespace
}  // namespace corvelin
