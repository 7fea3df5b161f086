/*
 * Walks the speech-model prompt through its stages: offer, progress, installed, failed, retried,
 * put off and cancelled. FakeDownloads takes the place of the network and the thread, queuing the
 * work so that a test can look at the card before and after it runs. The order in each test is
 * start, run, then poll, because running the work alone does not move the prompt to its next
 * stage.
 */
#include "app/editor/viewer/model_card.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvelin::app::editor {
namespace {

using transcript::model_download::Download;
using transcript::model_download::Finished;
using transcript::model_download::ModelPrompt;

std::vector<std::string> ids(const CardView& view) {
  std::vector<std::string> out;
  for (const CardButton& b : view.buttons) out.push_back(b.id);
  return out;
}

// Downloads whose thread is run by hand: the install reports half of a file and then answers `answer`
// (or the watch's cancellation, when asked to stop).
struct FakeDownloads {
  // Work handed over by start() and not yet run; while it sits here the download counts as
  // running.
  std::vector<std::function<void()>> pending;
  int started = 0;
  Result<void, MediaError> answer = {};

  Download start() {
    ++started;
    // Both callbacks capture this, so the FakeDownloads must stay in place until its queued work
    // has run. The answer is read when the work runs, not when it is queued.
    return Download::start(
        [this](net::DownloadWatch& watch, const ParakeetModels::OnFile& on_file) -> Result<void, MediaError> {
          on_file(0, 4, "encoder.onnx");
          watch.report(256, 512);
          // Checked after the report, so a cancelled download still reports progress before it
          // ends.
          if (watch.is_cancelled()) return unexpected(MediaError::failed("Cancelled."));
          return answer;
        },
        [this](std::function<void()> work) -> Result<void, std::string> {
          pending.push_back(std::move(work));
          return {};
        });
  }
  void run() {
    // The queue is emptied before the loop, so each piece of work runs once and anything queued
    // meanwhile waits for the next run().
    for (auto& work : std::exchange(pending, {})) work();
  }
};

TEST(ModelCard, OfferThenProgressThenInstalled) {
  ModelPrompt prompt;
  const CardView offer = card_view(prompt);
  EXPECT_EQ(offer.heading, "Download the speech model?");
  EXPECT_TRUE(offer.privacy_link);
  EXPECT_EQ(offer.paragraph,
            "Transcripts, the Script tab and captions need it. 661 MB, once, kept on this computer. The project plays "
            "without it.");
  EXPECT_EQ(offer.buttons[0], (CardButton{"model-download", "Download (661 MB)", true}));
  EXPECT_EQ(ids(offer), (std::vector<std::string>{"model-download", "model-not-now"}));

  FakeDownloads fake;
  start_download(prompt, [&] { return fake.start(); });
  start_download(prompt, [&] { return fake.start(); });  // a second press while one runs starts nothing
  EXPECT_EQ(fake.started, 1);
  CardView running = card_view(prompt);
  EXPECT_EQ(running.heading, "Downloading the speech model");
  EXPECT_TRUE(running.progress);
  // The work is queued but has not run, so nothing has reported a size.
  EXPECT_FALSE(running.share);  // no total known yet
  EXPECT_EQ(ids(running), (std::vector<std::string>{"model-cancel"}));
  // Passing false shows that a running download keeps the card up even when no take needs the
  // model.
  EXPECT_TRUE(card_shown(prompt, false));

  fake.run();
  // The work has finished but the prompt has not been polled, so the card still shows the
  // download, with 256 of 512 as its share.
  running = card_view(prompt);
  ASSERT_TRUE(running.share);
  EXPECT_DOUBLE_EQ(*running.share, 0.5);
  EXPECT_EQ(prompt.poll(), Finished::Installed);
  EXPECT_TRUE(std::holds_alternative<ModelPrompt::Asking>(prompt.stage));
}

TEST(ModelCard, FailureRetriesOrIsPutOff) {
  ModelPrompt prompt;
  FakeDownloads fake;
  fake.answer = unexpected(MediaError::failed("The connection was lost."));
  start_download(prompt, [&] { return fake.start(); });
  fake.run();
  // The poll is what turns the finished work into the Failed stage that card_view reads next.
  EXPECT_EQ(prompt.poll(), Finished::Failed);
  const CardView failed = card_view(prompt);
  EXPECT_EQ(failed.heading, "The speech model didn't download");
  EXPECT_EQ(ids(failed), (std::vector<std::string>{"model-retry", "model-not-now"}));

  put_off(prompt);
  EXPECT_TRUE(std::holds_alternative<ModelPrompt::Asking>(prompt.stage));
  EXPECT_FALSE(card_shown(prompt, true));  // stays hidden while put off

  start_download(prompt, [&] { return fake.start(); });  // "Retry" clears the put-off flag
  EXPECT_FALSE(prompt.not_now);
  EXPECT_EQ(fake.started, 2);
}

TEST(ModelCard, CancelEndsAsAnOfferPutOffAndNotNowLeavesARunningDownload) {
  ModelPrompt prompt;
  FakeDownloads fake;
  start_download(prompt, [&] { return fake.start(); });
  // While a download runs this only sets the flag; the stage must not change, or the download
  // would be lost from the prompt.
  put_off(prompt);
  EXPECT_TRUE(std::holds_alternative<ModelPrompt::Downloading>(prompt.stage));
  cancel_download(prompt);
  // The cancel takes effect only here, when the queued work sees is_cancelled() and returns before
  // reaching the answer.
  fake.run();
  EXPECT_EQ(prompt.poll(), Finished::Cancelled);
  EXPECT_TRUE(prompt.not_now);
  // Hidden although the model is needed, which also proves the stage is Asking again: the other
  // stages would show the card.
  EXPECT_FALSE(card_shown(prompt, true));
  ModelPrompt fresh;
  EXPECT_TRUE(card_shown(fresh, true));
  EXPECT_FALSE(card_shown(fresh, false));
}

}  // namespace
}  // namespace corvelin::app::editor
