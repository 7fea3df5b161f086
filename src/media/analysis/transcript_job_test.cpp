#include "media/analysis/transcript_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files/media_io.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/jobs/job_context.h"
#include "media/jobs/testing/recording_job_context.h"
#include "media/speech/parakeet_models.h"
#include "media/speech/transcript_engine.h"

namespace corvelin {
namespace {

using testing::RecordingJobContext;
using testing_support::ScratchFolder;

// What the stand-in engine was asked and whether it still lives.
struct EngineLog {
  std::vector<std::string> calls;
  // Up by one in the constructor and down by one in the destructor. A 0 after a run also fits an
  // engine that was never made, so it proves release only together with a recorded call or answer.
  int alive = 0;
};

class StandInEngine final : public TranscriptEngine {
 public:
  StandInEngine(EngineLog& log, Result<Transcript, MediaError> answer) : log_(log), answer_(std::move(answer)) {
    ++log_.alive;
  }
  ~StandInEngine() override { --log_.alive; }

  std::string id() const override { return "stand-in"; }

  Result<Transcript, MediaError> transcribe(const std::filesystem::path& media, std::string_view locale,
                                            JobContext& context, std::optional<TimeRange> range) override {
    // Reported before the answer, even when that is an error, so a test can see that the job
    // handed its own context to the engine.
    context.progress(0.5);
    // One line per call: path, locale and the range's start with six decimals, so a start of 2 s
    // reads "2.000000"; without a range it reads "whole".
    log_.calls.push_back(media.string() + " " + std::string(locale) + " " +
                         (range ? std::to_string(range->start.seconds()) : "whole"));
    return answer_;
  }

 private:
  EngineLog& log_;
  Result<Transcript, MediaError> answer_;
};

// The log is captured by reference and must outlive both the source and its engines; the answer is
// copied into each engine.
TranscriptJob::EngineSource stand_in(EngineLog& log, Result<Transcript, MediaError> answer) {
  return [&log, answer](TranscriptEngineKind,
                        const ParakeetModels&) -> Result<std::unique_ptr<TranscriptEngine>, MediaError> {
    return std::unique_ptr<TranscriptEngine>(std::make_unique<StandInEngine>(log, answer));
  };
}

Transcript hello_transcript() {
  Transcript t;
  t.language = "en-GB";
  t.engine = "stand-in";
  t.words.push_back(TranscriptWord{"hello", Time::from_seconds(0.5), Time::from_seconds(0.9), 0.75, std::nullopt});
  return t;
}

// The engine source receives the kind but not the locale, so the fr-FR refusal has to come from
// the engine's transcribe.
TEST(TranscriptJob, KindsThisBuildCannotRunAreRefusedBeforeAnyWork) {
  struct Case {
    TranscriptEngineKind kind;
    std::string locale;
    std::string message;
  };
  const std::vector<Case> cases = {
      {TranscriptEngineKind::SpeechAnalyzer, "en-US",
       "SpeechAnalyzer transcripts aren't in this build; Parakeet is the default engine"},
      {TranscriptEngineKind::Parakeet, "fr-FR",
       "Parakeet transcribes English; fr-FR needs another engine, which isn't in this build"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ScratchFolder folder("transcript-refused");
    AnalysisSettings settings;
    settings.transcript_engine = c.kind;
    settings.locale = c.locale;
    RecordingJobContext context;
    const auto ran =
        TranscriptJob::run("/media/a.mov", settings, folder.path(), context, std::nullopt, ParakeetModels::standard());
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error(), MediaError::not_applicable(c.message));
    // A refusal must leave no trace, neither in the job context nor as a file in the folder.
    EXPECT_TRUE(context.untouched());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  }
}

TEST(TranscriptJob, StoresTheEnginesTranscriptAndLetsTheEngineGo) {
  const ScratchFolder folder("transcript-stored");
  EngineLog log;
  AnalysisSettings settings;
  settings.locale = "en-GB";
  RecordingJobContext context;
  const auto ran =
      TranscriptJob::run_with(stand_in(log, hello_transcript()), "/media/a.mov", settings, folder.path(), context,
                              TimeRange{Time::from_seconds(2), Time::from_seconds(1)}, ParakeetModels::standard());
  ASSERT_TRUE(ran) << ran.error().text();
  EXPECT_EQ(log.calls, std::vector<std::string>{"/media/a.mov en-GB 2.000000"});
  EXPECT_EQ(log.alive, 0);
  EXPECT_EQ(context.fractions, std::vector<double>{0.5});
  // Reading the file back and comparing whole transcripts shows that no compared field is lost in
  // the JSON.
  EXPECT_EQ(media_io::CacheJSON<Transcript>::read(folder / "transcript.json"), hello_transcript());
}

TEST(TranscriptJob, EngineAndWriteFailures) {
  const ScratchFolder folder("transcript-failures");
  EngineLog log;
  RecordingJobContext context;
  // Cancellation travels as an ordinary error and must arrive unchanged, so that a caller can tell
  // a stop from a failure.
  const auto engine_failed =
      TranscriptJob::run_with(stand_in(log, unexpected(cancellation_error())), "/media/a.mov", AnalysisSettings{},
                              folder.path(), context, std::nullopt, ParakeetModels::standard());
  ASSERT_FALSE(engine_failed);
  EXPECT_EQ(engine_failed.error(), cancellation_error());
  EXPECT_FALSE(std::filesystem::exists(folder / "transcript.json"));

  // The write's error keeps the system's number.
  const auto write_failed =
      TranscriptJob::run_with(stand_in(log, hello_transcript()), "/media/a.mov", AnalysisSettings{}, folder / "gone",
                              context, std::nullopt, ParakeetModels::standard());
  ASSERT_FALSE(write_failed);
  // The folder "gone" was never made, so the engine succeeds and only the write fails, with system
  // error 2.
  EXPECT_EQ(write_failed.error(), MediaError::failed("No such file or directory (os error 2)"));
  // Both runs share the log, so this covers the engine that failed as well as the one whose
  // transcript could not be written.
  EXPECT_EQ(log.alive, 0);
}

}  // namespace
}  // namespace corvelin
