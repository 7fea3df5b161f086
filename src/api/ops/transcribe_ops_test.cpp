/*
 * Checks the transcribe operation against a scripted analysis source and a stepped clock, so each
 * test sets the job states it needs. The fixture builds one project with unmarked, already marked
 * and soundless files and puts a service using the script on top of it. Refusals go through the
 * JSON entry point, while the other tests call the function directly and read its result, the
 * project or the requests the script recorded.
 */
#include "api/ops/transcribe_ops.h"

#include <gtest/gtest.h>

#include "api/testing/engine_fixture.h"
#include "api/testing/scripted_analysis.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using testing_support::ScriptedAnalysis;
using testing_support::SteppedClock;

class TranscribeTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Project p = starting_project();
    p.media[0].path = "takes/talk-camera.mov";
    p.media[0].hasAudio = true;
    const auto sound = [](std::string id, std::string path) {
      MediaItem item = MediaItem::with_id(std::move(id), std::move(path), MediaKind::audio, MediaRole::other);
      item.hasAudio = true;
      return item;
    };
    p.media.push_back(sound("med_b", "voice.wav"));
    p.media.push_back(sound("med_c", "notes.m4a"));
    // Already marked, so naming med_c must lead to no edit.
    p.media.back().transcribe = true;
    MediaItem silent = MediaItem::with_id("med_s", "silent.mov", MediaKind::video, MediaRole::screen);
    silent.hasVideo = true;
    p.media.push_back(silent);
    original_ = p;
    reopen_with_script();
  }
  // Opens the saved project afresh, then replaces the service that came with it by one on the same
  // session that uses the script. The script isn't reset, so its states and recorded requests
  // carry over.
  void reopen_with_script() {
    open(true, original_);
    service_->shutdown();
    service_ = EngineService::create(session_, true, analysis_);
  }

  Result<TranscribeResult, ServiceError> transcribe(std::vector<std::string> media, bool wait = false,
                                                    std::optional<std::string> label = std::nullopt) {
    TranscribeRequest request;
    request.media = std::move(media);
    request.wait = wait;
    // Bounds a wait on a job that never finishes, so such a call ends as timed out.
    request.timeout = 1;
    request.label = std::move(label);
    return transcribe_ops::transcribe(*service_, request, CallContext::create("bot"), clock_.clock());
  }

  // Shared with the service, so a test can change the script or read its requests while the
  // service runs.
  std::shared_ptr<ScriptedAnalysis> analysis_ = std::make_shared<ScriptedAnalysis>();
  SteppedClock clock_;
  Project original_;
};

TEST_F(TranscribeTest, RefusalsComeBeforeAnythingChanges) {
  const std::int64_t before = revision();
  EXPECT_EQ(reply(ServiceOperation::transcribe, R"({"media":[]})"),
            "badRequest: Name the media to transcribe, like nimbrello transcribe med_x or a path.");
  EXPECT_EQ(reply(ServiceOperation::transcribe, "{}").substr(0, 11), "badRequest:");
  // A good file beside a bad one: med_b must be neither marked nor requested, which the revision
  // and request list below confirm.
  EXPECT_EQ(reply(ServiceOperation::transcribe, R"({"media":["med_b","med_s"]})"),
            "invalid: silent.mov has no sound, so there's nothing to transcribe.");
  EXPECT_EQ(reply(ServiceOperation::transcribe, R"({"media":["med_b","nope"]})").substr(0, 9), "notFound:");
  EXPECT_EQ(revision(), before);
  EXPECT_TRUE(analysis_->requested.empty());
}

TEST_F(TranscribeTest, MarksOnlyWhatTheEngineWouldNotTranscribeAnyway) {
  analysis_->need_list = {ScriptedAnalysis::need("med_a", AnalysisKind::transcript)};
  const struct {
    std::vector<std::string> media;
    std::optional<std::string> label;
    std::optional<std::string> expected;  // none: no edit
  } cases[] = {
      {{"med_a"}, std::nullopt, std::nullopt},  // a camera take the engine transcribes anyway
      {{"med_c"}, std::nullopt, std::nullopt},  // already asked for
      {{"voice.wav"}, std::nullopt, "Transcribe voice.wav"},
      {{"med_a", "med_b"}, "Words please", "Words please"},
  };
  // On a shared project the third case would leave med_b marked, and the fourth would then find
  // nothing to mark.
  for (const auto& c : cases) {
    reopen_with_script();  // every case on the project as it was
    const TranscribeResult result = *transcribe(c.media, false, c.label);
    EXPECT_EQ(result.applied ? std::optional<std::string>(result.applied->label) : std::nullopt, c.expected);
    EXPECT_EQ(result.files.size(), c.media.size());
    EXPECT_FALSE(result.waited);
    EXPECT_TRUE(result.headless);
  }
}

TEST_F(TranscribeTest, SeveralFilesAreOneEditAndTheirJobsAreAskedForFirst) {
  analysis_->states[{AnalysisKind::transcript, "med_b"}] = {MediaAnalysisResultState::Queued{}};
  // No needs are scripted here, so both files are marked and the default label counts 2.
  const TranscribeResult result = *transcribe({"med_b", "med_a"});
  ASSERT_TRUE(result.applied);
  EXPECT_EQ(result.applied->label, "Transcribe 2 files");
  EXPECT_EQ(result.revision, revision());
  for (const MediaItem& item : project().media) {
    if (item.id == "med_a" || item.id == "med_b") {
      EXPECT_EQ(item.transcribe, true) << item.id;
    }
  }
  ASSERT_EQ(analysis_->requested.size(), 2u);
  for (const auto& [kind, item, qos] : analysis_->requested) {
    EXPECT_EQ(kind, AnalysisKind::transcript);
    EXPECT_EQ(qos, Qos::user_initiated);
    EXPECT_EQ(item.transcribe, true);  // the item as the edit left it
  }
  // Order follows the request: med_b has a scripted queued state, while med_a has none and reports
  // waiting.
  ASSERT_EQ(result.files.size(), 2u);
  EXPECT_EQ(result.files[0].state, "queued");
  EXPECT_EQ(result.files[1].state, "waiting");
}

TEST_F(TranscribeTest, WaitingGivesTheWaitAndTheStatesItReached) {
  analysis_->need_list = {ScriptedAnalysis::need("med_b", AnalysisKind::transcript)};
  analysis_->states[{AnalysisKind::transcript, "med_b"}] = {MediaAnalysisResultState::Running{0.3}};
  // Nothing moves the job on from running, so the wait reaches its timeout and the file keeps that
  // state.
  const TranscribeResult result = *transcribe({"med_b"}, true);
  ASSERT_TRUE(result.waited);
  EXPECT_TRUE(result.waited->timedOut);
  EXPECT_EQ(result.waited->what, WaitTarget::transcript);
  ASSERT_EQ(result.files.size(), 1u);
  EXPECT_EQ(result.files[0].state, "running");
  EXPECT_FALSE(result.applied);  // its transcript was needed already

  // A new clock starts the second wait from scratch. The hook makes the job ready during a sleep,
  // so the call succeeds only if the wait looks at the states again afterwards.
  clock_ = SteppedClock{};
  clock_.on_sleep = [&](std::size_t) {
    analysis_->states[{AnalysisKind::transcript, "med_b"}] = {MediaAnalysisResultState::Ready{}};
  };
  const TranscribeResult done = *transcribe({"med_b"}, true);
  EXPECT_TRUE(done.waited->done);
  EXPECT_EQ(done.files[0].state, "ready");
}

}  // namespace
}  // namespace corvelin
