/*
 * Drives downloads with stand-alone install functions on real threads and checks what a prompt
 * reports while they run and after they end. Promises and futures hold an install at a known
 * point, so the checks made in between don't depend on timing. The download permission is shared
 * by the whole process, so the tests that check it first turn it on, either by starting a download
 * or directly. Endings are awaited with a time limit, which turns a hang into a failed check.
 */
#include "app/transcript/model_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "media/jobs/model_store.h"

namespace corvelin::app::transcript::model_download {
namespace {

// Polls until the download's end is seen, for at most a few seconds.
std::optional<Finished> poll_until_done(ModelPrompt& prompt) {
  // The steady clock keeps the limit right even if the system time is changed. Running out gives
  // an empty optional, which matches none of the expected endings.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    if (std::optional<Finished> finished = prompt.poll()) return finished;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

TEST(DownloadProgress, TextRoundsWholeMegabytesHalvesToEven) {
  struct Case {
    DownloadProgress progress;
    const char* text;
  };
  // The fields are total, file, number, count and received. 2,500,001 bytes are just over the half
  // and round to 3, 1,499,999 are just under it and give 1, and exactly 2,500,000 go to the even
  // 2.
  const Case cases[] = {
      {{std::nullopt, "", 1, 0, 0}, "File 1 of 1: 0 MB"},  // before the first file
      {{661'000'000, "encoder.onnx", 1, 4, 312'500'000}, "File 1 of 4: 312 of 661 MB"},
      {{661'000'000, "encoder.onnx", 1, 4, 313'500'000}, "File 1 of 4: 314 of 661 MB"},
      {{2'500'001, "vocab.txt", 3, 4, 1'499'999}, "File 3 of 4: 1 of 3 MB"},
      {{std::nullopt, "config.json", 4, 4, 2'500'000}, "File 4 of 4: 2 MB"},
      {{std::nullopt, "late.bin", 5, 4, 0}, "File 5 of 5: 0 MB"},  // never fewer files than the one on
  };
  for (const Case& c : cases) EXPECT_EQ(c.progress.text(), c.text);
}

TEST(ModelDownload, PublishesEachFileAndItsBytesWhileTheInstallRuns) {
  std::promise<void> go;
  // A shared future can be copied, which the lambda needs to fit into the std::function that holds
  // the install.
  std::shared_future<void> gate = go.get_future().share();
  // Set once the second file is announced; without waiting for it the progress checks below would
  // race the thread.
  std::promise<void> on_second;
  ModelPrompt prompt;
  prompt.stage = ModelPrompt::Downloading{Download::start(
      [gate, &on_second](net::DownloadWatch& watch, const ParakeetModels::OnFile& on_file) -> Result<void, MediaError> {
        gate.wait();
        on_file(0, 4, "encoder.onnx");
        watch.report(312'500'000, 661'000'000);
        on_file(1, 4, "decoder.onnx");
        on_second.set_value();
        return {};
      })};
  // The two spaces surround a file name that is still empty, since the gate keeps the install from
  // announcing one.
  EXPECT_EQ(prompt.describe(), "downloading  File 1 of 1: 0 MB");
  EXPECT_EQ(prompt.poll(), std::nullopt);  // still running
  EXPECT_TRUE(speech_model_download_allowed());
  go.set_value();
  on_second.get_future().wait();
  // The stage changes only in poll, so it still holds the Download here even if the thread has
  // already ended.
  const DownloadProgress progress = std::get<ModelPrompt::Downloading>(prompt.stage).download.progress();
  EXPECT_EQ(progress.file, "decoder.onnx");
  EXPECT_EQ(progress.number, 2u);
  EXPECT_EQ(progress.count, 4u);
  EXPECT_EQ(poll_until_done(prompt), Finished::Installed);
  EXPECT_EQ(prompt.describe(), "asking not_now=false");
}

TEST(ModelDownload, EveryEndingGivesItsOutcomeSwitchAndLine) {
  // One row for each way a download can end. The switch stays on after an install or a cancel and
  // goes off after each kind of failure.
  struct Case {
    const char* name;
    std::function<Result<void, MediaError>(net::DownloadWatch&)> install;
    bool cancel;
    Download::Spawn spawn;
    Finished finished;
    bool switch_on;
    const char* describe;
  };
  // Ends with an error just as a failed install does, so the prompt has to tell the two apart by
  // the watch's cancel flag.
  const auto wait_for_cancel = [](net::DownloadWatch& watch) -> Result<void, MediaError> {
    while (!watch.is_cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return unexpected(net::DownloadWatch::cancelled_error());
  };
  const Case cases[] = {
      {"installed",
       [](net::DownloadWatch&) -> Result<void, MediaError> { return {}; },
       false,
       {},
       Finished::Installed,
       true,
       "asking not_now=false"},
      {"cancelled mid-file", wait_for_cancel, true, {}, Finished::Cancelled, true, "asking not_now=true"},
      {"a network error",
       [](net::DownloadWatch&) -> Result<void, MediaError> {
         // The quotes inside the message check that the described line escapes them.
         return unexpected(MediaError::failed("The \"server\" couldn't be reached."));
       },
       false,
       {},
       Finished::Failed,
       false,
       R"(failed "The \"server\" couldn't be reached.")"},
      {"a thread that ended without a word",
       [](net::DownloadWatch&) -> Result<void, MediaError> { throw std::runtime_error("gone"); },
       false,
       {},
       Finished::Failed,
       false,
       R"(failed "The download stopped.")"},
      {"no thread to run on", [](net::DownloadWatch&) -> Result<void, MediaError> { return {}; }, false,
       [](std::function<void()>) -> Result<void, std::string> {
         // Refuses the work without running it, so the outcome must come from start itself.
         return unexpected(std::string("Resource temporarily unavailable"));
       },
       Finished::Failed, false, R"(failed "The download couldn't start: Resource temporarily unavailable")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelPrompt prompt;
    prompt.stage = ModelPrompt::Failed{"an earlier failure"};  // a new download may start from here
    prompt.stage = ModelPrompt::Downloading{Download::start(
        [install = c.install](net::DownloadWatch& watch, const ParakeetModels::OnFile&) { return install(watch); },
        c.spawn)};
    // The waiting install can't end before this call, so the cancel is always in time.
    if (c.cancel) std::get<ModelPrompt::Downloading>(prompt.stage).download.cancel();
    EXPECT_EQ(poll_until_done(prompt), c.finished);
    // Checked after polling, because for a failed install it is poll that turns the switch off.
    EXPECT_EQ(speech_model_download_allowed(), c.switch_on);
    EXPECT_EQ(prompt.describe(), c.describe);
  }
}

TEST(ModelDownload, PollOutsideADownloadChangesNothing) {
  for (ModelPrompt::Stage stage :
       {ModelPrompt::Stage{ModelPrompt::Asking{}}, ModelPrompt::Stage{ModelPrompt::Failed{"x"}}}) {
    ModelPrompt prompt;
    prompt.stage = stage;
    // Both this flag and the switch are set away from what a cancel or failure would leave or turn
    // them to, where such a change would show.
    prompt.not_now = true;
    set_speech_model_download_allowed(true);
    const std::string before = prompt.describe();
    EXPECT_EQ(prompt.poll(), std::nullopt);
    EXPECT_EQ(prompt.describe(), before);
    EXPECT_TRUE(prompt.not_now);
    EXPECT_TRUE(speech_model_download_allowed());
  }
}

TEST(ModelDownload, DroppingADownloadNeverWaitsForItsThread) {
  // The gate opens only after the Download is gone. If its destructor waited for the thread, the
  // test would hang at the end of the inner block.
  std::promise<void> go;
  std::shared_future<void> gate = go.get_future().share();
  std::promise<void> ended;
  std::future<void> thread_ended = ended.get_future();
  {
    Download download =
        Download::start([gate, &ended](net::DownloadWatch&, const ParakeetModels::OnFile&) -> Result<void, MediaError> {
          gate.wait();
          ended.set_value();
          return {};
        });
  }  // dropped while the install waits
  go.set_value();
  // Shows that the install ran on to its end after its Download was dropped.
  EXPECT_EQ(thread_ended.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace
}  // namespace corvelin::app::transcript::model_download
