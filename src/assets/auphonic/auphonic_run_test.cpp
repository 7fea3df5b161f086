/*
 * Drives run_job and the calls around it against a scripted HTTP server on the local machine, with
 * a generated voice in a scratch folder. RunFixture ties the two together: run() builds the
 * AuphonicRun whose callbacks write into the fixture, the server plays the service, and saved()
 * gives back the stored job. Tests set the server's fields first, run the job, then compare its
 * answer, the saved job, the files left behind and the server's counters. Sleeping is only
 * recorded, so the polling waits cost no time. Resuming is tested by saving an altered job and
 * running again on the same fixture.
 */
#include "assets/auphonic/auphonic_run.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/read_whole_file.h"
#include "media/auphonic/testing/generated_voice.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin {
namespace {

using auphonic::AuphonicFolder;
using auphonic::AuphonicJob;
using auphonic::AuphonicPhase;
using auphonic::AuphonicPreset;
using net::ScriptedHttpServer;
using testing_support::ScratchFolder;

// The run, the lookups and the cancel and retry calls must all name the same preset, because a job
// is found by media id and preset together.
constexpr AuphonicPreset kPreset = AuphonicPreset::Aligned;

// A stand-in of the service: one production "P1" whose status walks through `statuses` (the last repeats);
// the result it offers is the voice it was sent, so the line-up check passes.
struct FakeAuphonicService {
  // Held by answer() while it uses the fields below, and let go before on_poll is called.
  std::mutex mutex;
  // In hours, as the job's figures are: 0.04 is 2.4 minutes.
  double credits = 10;
  std::vector<std::int64_t> statuses = {3};
  std::string error_message;
  std::string uploaded;
  int creates = 0;
  int uploads = 0;
  int polls = 0;
  // Runs once a poll has been counted but before its reply goes out, so a hook can change the
  // saved job while the runner still waits for the status.
  std::function<void()> on_poll;
  // Declared last, so it is built after the fields its handler uses and destroyed before them.
  ScriptedHttpServer server{[this](const auto& request, auto& connection) { answer(request, connection); }};

  void answer(const ScriptedHttpServer::Request& request, ScriptedHttpServer::Connection& connection) {
    std::unique_lock lock(mutex);
    const std::string& target = request.target;
    if (target == "/api/user.json") {
      // In a format string doubled braces stand for single ones, so 10 credits give
      // {"data":{"credits":10}}.
      connection.reply(200, fmt::format(R"({{"data":{{"credits":{}}}}})", credits));
    } else if (target == "/api/productions.json") {
      ++creates;
      connection.reply(200, R"({"data":{"uuid":"P1"}})");
    } else if (target == "/api/production/P1/upload.json") {
      ++uploads;
      // Cuts the file out of the multipart body: it starts after the blank line that ends the
      // part's headers, whose four characters are skipped. This relies on the file being the first
      // part.
      std::size_t head = request.body.find("\r\n\r\n") + 4;
      // Searched from the end, since the audio bytes may happen to hold the same sequence; the
      // last one belongs to the closing boundary.
      std::size_t tail = request.body.rfind("\r\n--");
      uploaded = request.body.substr(head, tail - head);
      connection.reply(200, R"({"data":{}})");
    } else if (target == "/api/production/P1/start.json") {
      connection.reply(200, R"({"data":{}})");
    } else if (target == "/api/production/P1/status.json") {
      // A run that never stops polling ends in a failure, never a hung test.
      std::int64_t status = polls >= 200 ? 2 : statuses[std::min<std::size_t>(polls, statuses.size() - 1)];
      // Counted after the status is picked, so the first poll gets statuses[0]. With {1, 4}, the
      // second and later polls get 4.
      ++polls;
      auto hook = on_poll;
      lock.unlock();
      if (hook) hook();
      connection.reply(200, fmt::format(R"({{"data":{{"status":{},"status_string":"S{}"}}}})", status, status));
    } else if (target == "/api/production/P1.json") {
      // A whole JSON member with its leading comma, or nothing, so the reply stays valid either
      // way. The message goes in unescaped and must hold no quotes or backslashes.
      std::string message = error_message.empty() ? "" : fmt::format(R"(,"error_message":"{}")", error_message);
      connection.reply(200, fmt::format(R"({{"data":{{"status":3,"output_files":[{{"download_url":"{}"}}],)"
                                        R"("used_credits":{{"combined":0.05}}{}}}}})",
                                        server.url("/files/result.wav"), message));
    } else if (target == "/files/result.wav") {
      // The bytes stay from the last upload, so a run resumed on the same fixture can fetch a
      // result without uploading again.
      connection.reply(200, uploaded);
    } else {
      connection.reply(404, "");
    }
  }
};

// The scratch folder comes first because later members build their paths from it; it is also
// destroyed last, after the server has gone.
struct RunFixture {
  ScratchFolder scratch{"auphonic-run"};
  online::Held privacy{[](std::string_view) {}};
  FakeAuphonicService service;
  AuphonicFolder folder{scratch.path() / "project" / "auphonic"};
  std::filesystem::path source = scratch / "voice.wav";
  std::vector<AuphonicJob> reports;
  std::vector<double> slept;
  std::function<bool()> cancelled = [] { return false; };

  // At 48,000 samples a second the default length gives the 48,000 frames the first test expects.
  explicit RunFixture(double seconds = 1.0) {
    privacy.follow_file(scratch / "privacy.json");
    auphonic::testing::write_wav(source, auphonic::testing::bursts(seconds, 48'000));
  }

  // Makes a new client on each call over the same job folder, so a second call can only continue
  // from what was saved. The callbacks capture the fixture, which must outlive the run, and look
  // up `cancelled` when called, so a test may replace it.
  AuphonicRun run() {
    return AuphonicRun{
        .folder = folder,
        .client = AuphonicClient::with(service.server.url("/api"), "key", URLSessionTransport::create(), &privacy),
        .source = source,
        .media_id = "m1",
        .path = "media/Interview take.wav",
        .cancelled = [this] { return cancelled(); },
        .sleep = [this](double s) { slept.push_back(s); },
        .report = [this](const AuphonicJob& job) { reports.push_back(job); },
        .preset = kPreset,
    };
  }
  std::filesystem::path job_folder() const { return folder.job_folder("m1", kPreset); }
  std::optional<AuphonicJob> saved() const { return folder.job("m1", kPreset); }
};

TEST(AuphonicRun, AFreshJobRunsToTheAlignedVoice) {
  RunFixture f;
  f.service.statuses = {1, 1, 4, 3};
  auto job = run_job(f.run());
  ASSERT_TRUE(job) << job.error().message();
  EXPECT_EQ(job->phase, AuphonicPhase::Done);
  EXPECT_EQ(job->uuid, "P1");
  EXPECT_EQ(job->credits_estimate_hours, 180.0 / 3600) << "a short voice is charged as 3 minutes";
  EXPECT_EQ(job->credits_left_hours, 10);
  EXPECT_EQ(job->credits_used_hours, 0.05);
  EXPECT_EQ(job->frames, 48'000u);
  EXPECT_TRUE(job->check.has_value());
  AuphonicJob saved = f.saved().value();
  // The time of saving is left out of the comparison; everything else must match.
  saved.updated = job->updated;
  EXPECT_EQ(saved, *job);
  EXPECT_TRUE(std::filesystem::exists(f.job_folder() / "aligned.wav"));
  EXPECT_FALSE(std::filesystem::exists(f.job_folder() / "upload.wav"));
  EXPECT_FALSE(std::filesystem::exists(f.job_folder() / "result.wav"));

  // The upload was named after the media item, and the production after its file.
  std::vector<AuphonicPhase> phases;
  std::vector<std::int64_t> statuses;
  for (const AuphonicJob& report : f.reports) {
    // Keeps a phase only when it differs from the one before, so repeats collapse but a step back
    // to an earlier phase would still show.
    if (phases.empty() || phases.back() != report.phase) phases.push_back(report.phase);
    if (report.status && (statuses.empty() || statuses.back() != *report.status)) statuses.push_back(*report.status);
  }
  EXPECT_EQ(phases, (std::vector{AuphonicPhase::Created, AuphonicPhase::Uploaded, AuphonicPhase::Started,
                                 AuphonicPhase::Downloaded, AuphonicPhase::Done}));
  EXPECT_EQ(statuses, (std::vector<std::int64_t>{1, 4, 3}));
  // One report per new status number, not per poll.
  EXPECT_EQ(std::count_if(f.reports.begin(), f.reports.end(),
                          [](const AuphonicJob& r) { return r.phase == AuphonicPhase::Started; }),
            4);
  // Waits of 2, 3 and 4.5 s between the four polls, in slices of at most a quarter second.
  EXPECT_DOUBLE_EQ(std::accumulate(f.slept.begin(), f.slept.end(), 0.0), 9.5);
  EXPECT_LE(*std::max_element(f.slept.begin(), f.slept.end()), 0.25);
  EXPECT_EQ(f.service.creates, 1);

  // A finished job is answered as it is.
  auto again = run_job(f.run());
  ASSERT_TRUE(again);
  EXPECT_EQ(f.service.creates, 1);
}

TEST(AuphonicRun, TooFewCreditsFailBeforeAProductionIsMade) {
  RunFixture f;
  // 0.04 h is 2.4 minutes, told as 2, while the one-second voice needs the 3-minute minimum, 0.05
  // h.
  f.service.credits = 0.04;
  auto job = run_job(f.run());
  ASSERT_FALSE(job);
  const std::string sentence =
      "Auphonic refused it: this needs 3 min of credits and the account has 2 min left. Add credits on "
      "https://auphonic.com, then try again.";
  EXPECT_EQ(job.error().message(), sentence);
  EXPECT_EQ(f.saved()->phase, AuphonicPhase::Failed);
  EXPECT_EQ(f.saved()->error, sentence);
  EXPECT_EQ(f.service.creates, 0);
}

TEST(AuphonicRun, StatusNineFailsWithTheServicesReason) {
  for (std::string message : {"Audio file corrupt", ""}) {
    // A new fixture for each message, so the second pass does not meet the first one's failed job.
    RunFixture f;
    f.service.statuses = {9};
    f.service.error_message = message;
    auto job = run_job(f.run());
    ASSERT_FALSE(job);
    // Without a message from the service, the reason is made from the status number and its
    // status_string.
    std::string reason = message.empty() ? "status 9 S9" : message;
    EXPECT_EQ(job.error(), AuphonicError::failed("Auphonic couldn't process it: " + reason));
    EXPECT_EQ(f.saved()->phase, AuphonicPhase::Failed);
  }
}

TEST(AuphonicRun, ResumesWhereTheSavedJobStopped) {
  RunFixture f;
  ASSERT_TRUE(run_job(f.run()));  // a whole run, to have the job's files at hand
  AuphonicJob done = *f.saved();

  // Resumed in "started": polls, never makes or uploads again.
  AuphonicJob started = done;
  started.phase = AuphonicPhase::Started;
  started.check.reset();
  ASSERT_TRUE(f.folder.save(started));
  // The first run already made and uploaded once; from zero, the counters show only what the
  // resumed runs do, in both halves of this test.
  f.service.creates = f.service.uploads = 0;
  ASSERT_TRUE(run_job(f.run()));
  EXPECT_EQ(f.service.creates + f.service.uploads, 0);
  EXPECT_EQ(f.saved()->phase, AuphonicPhase::Done);

  // Resumed in "downloaded" with the upload gone: the voice is written again to check against.
  AuphonicJob downloaded = done;
  downloaded.phase = AuphonicPhase::Downloaded;
  ASSERT_TRUE(f.folder.save(downloaded));
  // The finished run removed its result.wav, so the aligned voice stands in for the download.
  // copy_file throws if the target exists, so this also depends on that removal.
  std::filesystem::copy_file(f.job_folder() / "aligned.wav", f.job_folder() / "result.wav");
  ASSERT_FALSE(std::filesystem::exists(f.job_folder() / "upload.wav"));
  auto resumed = run_job(f.run());
  ASSERT_TRUE(resumed) << resumed.error().message();
  EXPECT_EQ(resumed->phase, AuphonicPhase::Done);
  EXPECT_EQ(f.service.creates + f.service.uploads, 0);
}

TEST(AuphonicRun, AnEditedSourceStartsAFreshJob) {
  RunFixture f;
  AuphonicJob old = AuphonicJob::create("m1", "media/Interview take.wav", kPreset, "an older stamp");
  old.phase = AuphonicPhase::Failed;
  ASSERT_TRUE(f.folder.save(old));
  // Written after the save, which has to have made the folder, as an ofstream makes none. Its
  // absence later shows that the old job's folder was cleared, not just written over.
  std::ofstream(f.job_folder() / "leftover.bin") << "x";
  auto job = run_job(f.run());
  ASSERT_TRUE(job);
  EXPECT_EQ(job->source_stamp, auphonic::source_stamp(f.source));
  EXPECT_FALSE(std::filesystem::exists(f.job_folder() / "leftover.bin"));
}

TEST(AuphonicRun, CancelsAreSeenAndNeverLost) {
  {  // A waiting job is cancelled at once: nothing reached the service.
    RunFixture f;
    // The stamp must be the source's real one, or the run would take the file for an edited one
    // and start afresh instead of meeting the cancelled job.
    ASSERT_TRUE(f.folder.save(AuphonicJob::create("m1", "p.wav", kPreset, auphonic::source_stamp(f.source))));
    ASSERT_TRUE(request_cancel(f.folder, "m1", kPreset));
    EXPECT_EQ(f.saved()->phase, AuphonicPhase::Cancelled);
    auto job = run_job(f.run());
    ASSERT_TRUE(job);
    EXPECT_EQ(job->phase, AuphonicPhase::Cancelled);
    EXPECT_EQ(f.service.creates, 0);
  }
  {  // While polling: seen at the next wait slice.
    RunFixture f;
    // The one status repeats, so polling would not finish by itself.
    f.service.statuses = {1};
    std::optional<std::size_t> asked_at;
    // Always answers false, so only the saved request can stop the run. It is written after four
    // slices, at most one second into the first two-second wait.
    f.cancelled = [&] {
      if (!asked_at && f.slept.size() == 4) {
        EXPECT_TRUE(request_cancel(f.folder, "m1", kPreset));
        asked_at = f.slept.size();
      }
      return false;
    };
    auto job = run_job(f.run());
    ASSERT_FALSE(job);
    EXPECT_EQ(job.error(), AuphonicError::stopped());
    EXPECT_EQ(f.saved()->phase, AuphonicPhase::Cancelled);
    EXPECT_TRUE(f.saved()->cancel_requested);
    // The equal counts mean the saved request is looked at after this callback and before the next
    // sleep.
    EXPECT_EQ(f.slept.size(), asked_at.value()) << "no further slice is slept";
  }
  {  // Written while the runner is between its stop check and a save: the save keeps it.
    RunFixture f;
    f.service.statuses = {1, 4};
    f.service.on_poll = [&] {
      // The poll is already counted here, so this is the second one, answered with the new status
      // 4.
      if (f.service.polls == 2) {
        EXPECT_TRUE(request_cancel(f.folder, "m1", kPreset));
      }
    };
    auto job = run_job(f.run());
    ASSERT_FALSE(job);
    EXPECT_EQ(f.saved()->phase, AuphonicPhase::Cancelled);
    EXPECT_EQ(f.service.polls, 2);
  }
  {  // The caller's stop alone leaves the job to resume.
    RunFixture f;
    f.service.statuses = {1};
    int slices = 0;
    // Counts calls and stops from the fourth on, but only once the saved job is in Started, so
    // that there is a production to resume.
    f.cancelled = [&] { return ++slices > 3 && f.saved() && f.saved()->phase == AuphonicPhase::Started; };
    EXPECT_EQ(run_job(f.run()).error(), AuphonicError::stopped());
    EXPECT_EQ(f.saved()->phase, AuphonicPhase::Started);
    EXPECT_FALSE(f.saved()->cancel_requested);
  }
}

TEST(AuphonicRun, RetryReopensOrClearsAFailedJob) {
  RunFixture f;
  AuphonicJob polled = AuphonicJob::create("m1", "p.wav", kPreset, "stamp");
  polled.uuid = "P1";
  polled.status = 4;
  polled.phase = AuphonicPhase::Failed;
  polled.error = "Couldn't reach Auphonic: timed out";
  polled.cancel_requested = true;
  ASSERT_TRUE(f.folder.save(polled));
  ASSERT_TRUE(retry(f.folder, "m1", kPreset));
  EXPECT_EQ(f.saved()->phase, AuphonicPhase::Started);
  EXPECT_EQ(f.saved()->uuid, "P1");
  EXPECT_EQ(f.saved()->error, std::nullopt);
  EXPECT_FALSE(f.saved()->cancel_requested);
  // A running job is left alone.
  ASSERT_TRUE(retry(f.folder, "m1", kPreset));
  EXPECT_EQ(f.saved()->phase, AuphonicPhase::Started);

  // Only the error differs from the job reopened above: a lost connection keeps the production,
  // while a result that doesn't line up discards the job and its folder. `polled` still says
  // Failed, so saving it undoes the first retry.
  polled.error = "Auphonic's result didn't line up: too far apart";
  ASSERT_TRUE(f.folder.save(polled));
  ASSERT_TRUE(retry(f.folder, "m1", kPreset));
  EXPECT_FALSE(std::filesystem::exists(f.job_folder()));
}

TEST(AuphonicRun, ResumePoints) {
  RunFixture f;
  AuphonicJob job = AuphonicJob::create("m1", "p.wav", kPreset, "stamp");
  struct Case {
    std::optional<std::string> uuid;
    std::optional<std::int64_t> status;
    AuphonicPhase phase;
    AuphonicPhase expected;
  };
  // A status shows the production was started, so the failed job with status 4 goes back to
  // polling. A uuid alone shows only that it was made, so the cancelled job resumes at Created.
  const Case cases[] = {
      {std::nullopt, std::nullopt, AuphonicPhase::Failed, AuphonicPhase::Waiting},
      {"P", 4, AuphonicPhase::Failed, AuphonicPhase::Started},
      {"P", std::nullopt, AuphonicPhase::Started, AuphonicPhase::Started},
      {"P", std::nullopt, AuphonicPhase::Uploaded, AuphonicPhase::Uploaded},
      {"P", std::nullopt, AuphonicPhase::Cancelled, AuphonicPhase::Created},
  };
  for (const Case& c : cases) {
    job.uuid = c.uuid;
    job.status = c.status;
    job.phase = c.phase;
    EXPECT_EQ(resume_point(f.folder, job), c.expected);
  }
  // Done after the table, since a result.wav in the folder changes the answer: the last case's
  // job, Created a moment ago, now resumes at Downloaded.
  std::filesystem::create_directories(f.job_folder());
  std::ofstream(f.job_folder() / "result.wav") << "x";
  EXPECT_EQ(resume_point(f.folder, job), AuphonicPhase::Downloaded);
}

TEST(AuphonicRun, ConsentTextNamesEveryFileAndTheTotal) {
  // The 40-second file counts as 180 s and the 300-second one as itself: 3 and 5 minutes, 8 in
  // all. The four lines are the request, one for each file, and the total.
  auto lines = consent_text({{"a", "media/short.wav", 40, 180.0 / 3600}, {"b", "media/long.mov", 300, 300.0 / 3600}});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            "Send these 2 voice files to Auphonic (https://auphonic.com, in Austria) on your own key, to be cleaned up "
            "there. The result comes back into this project and plays from here; export never goes online.");
  EXPECT_EQ(lines[1], "short.wav: 40.0 s, about 3 min of credits");
  EXPECT_EQ(lines[2], "long.mov: 5:00, about 5 min of credits");
  EXPECT_EQ(lines[3], "About 8 min in all (Auphonic charges at least 3 minutes a file).");
  EXPECT_TRUE(consent_text({{"a", "x.wav", 1, 0.05}})[0].starts_with("Send this voice file to Auphonic"));
}

}  // namespace
}  // namespace corvelin
