/*
 * Tests the prompt with real downloads from a scripted server into a scratch folder, then with
 * starters that refuse, drop or hold the promise. The fixture ties the store's address to the
 * server and its folder to the scratch root, so each test can look at the installed file. The
 * download tests poll until an end is seen, as the stage doesn't change otherwise. The replaced
 * starters need no thread, so their outcomes come at the first poll that can see them.
 */
#include "app/background/model/matte_prompt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/files/testing/scratch_home.h"
#include "core/hash/sha256.h"
#include "media/io/net/download_watch.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin::app::background {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 300,000 bytes, which the progress words show as 0.3 MB.
const std::string kModel(300'000, 'm');

// Polls until the download has ended, at most 20 s.
MatteOutcome finish(MattePrompt& prompt) {
  for (int i = 0; i < 2000; ++i) {
    if (const MatteOutcome outcome = prompt.poll(); outcome != MatteOutcome::nothing_new) return outcome;
    std::this_thread::sleep_for(10ms);
  }
  // Running out of tries gives an outcome no caller expects, so a stuck download fails the test
  // instead of hanging it.
  return MatteOutcome::nothing_new;
}

// A file that cannot be opened reads as an empty string, which differs from the model.
std::string read_all(const fs::path& path) {
  std::stringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  return bytes.str();
}

class MatteDownload : public ::testing::Test {
 protected:
  ScratchHome scratch_{"matte-prompt"};
  // The model served from loopback, with the digest given.
  RVMModelStore store(const net::ScriptedHttpServer& server, std::string digest = sha256_hex(kModel)) const {
    // The digest defaults to that of the served bytes, so a test passes its own only to make the
    // check fail. The folder and file name must match model() below.
    return RVMModelStore::make(scratch_.root() / "Models/rvm", "rvm.onnx", server.url("/rvm.onnx"), std::move(digest));
  }
  fs::path model() const { return scratch_.root() / "Models/rvm/rvm.onnx"; }
};

TEST_F(MatteDownload, TwoPressesStartOneDownloadThatInstallsTheModel) {
  net::ScriptedHttpServer server([](const auto&, auto& connection) { connection.reply(200, kModel); });
  MattePrompt prompt;
  prompt.ask();
  prompt.download(store(server));
  // Ignored even if the first thread has already finished: the stage stays downloading until a
  // poll, and none has run yet.
  prompt.download(store(server));
  EXPECT_TRUE(prompt.downloading());
  // Checks only the beginning, since the amount depends on how far the thread has come.
  EXPECT_EQ(prompt.describe().rfind("downloading ", 0), 0u);
  EXPECT_EQ(finish(prompt), MatteOutcome::installed);
  EXPECT_EQ(prompt.describe(), "idle");
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(read_all(model()), kModel);

  // In place with its digest: a new download fetches nothing.
  prompt.download(store(server));
  EXPECT_EQ(finish(prompt), MatteOutcome::installed);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(MatteDownload, AFileThatDoesNotMatchItsDigestFailsWithTheStoresSentence) {
  net::ScriptedHttpServer server([](const auto&, auto& connection) { connection.reply(200, kModel); });
  MattePrompt prompt;
  prompt.download(store(server, std::string(64, '0')));
  EXPECT_EQ(finish(prompt), MatteOutcome::failed);
  EXPECT_EQ(prompt.describe(), "failed \"The RVM model download didn't match its checksum\"");
  // Bytes that fail the check must not be left where the model belongs.
  EXPECT_FALSE(fs::exists(model()));
  // Asking again and declining go back to idle.
  prompt.ask();
  EXPECT_EQ(prompt.describe(), "asking");
  prompt.decline();
  EXPECT_EQ(prompt.describe(), "idle");
}

TEST_F(MatteDownload, ACancelledDownloadGoesBackToIdleWithoutAFailure) {
  // Declared before the server, whose handler refers to it, so it is destroyed after the server.
  std::atomic<bool> released{false};
  // Announces the full length, sends 1000 bytes and then holds the rest until released, or for at
  // most 500 * 10 ms = 5 s. That keeps the download unfinished while the test cancels it.
  net::ScriptedHttpServer server([&](const auto&, auto& connection) {
    connection.send(fmt::format("HTTP/1.1 200 X\r\nContent-Length: {}\r\n\r\n", kModel.size()));
    connection.send(std::string_view(kModel).substr(0, 1000));
    for (int i = 0; i < 500 && !released; ++i) connection.pause(10ms);
    connection.send(std::string_view(kModel).substr(1000));
  });
  MattePrompt prompt;
  prompt.download(store(server));
  // Points into the prompt's stage, so it holds only until a poll replaces that stage.
  const auto* running = std::get_if<MattePrompt::Downloading>(&prompt.stage());
  ASSERT_NE(running, nullptr);
  // Waits up to 5 s for the first 1000 bytes to be counted, so the total is known when the words
  // are read.
  for (int i = 0; i < 500 && running->watch->progress().first < 1000; ++i) std::this_thread::sleep_for(10ms);
  // 1000 bytes are 0.001 MB, which rounds to 0.0.
  EXPECT_EQ(prompt.progress_text()->text, "0.0 of 0.3 MB");
  prompt.cancel();
  prompt.decline();  // changes nothing while it downloads
  EXPECT_EQ(finish(prompt), MatteOutcome::cancelled);
  // Set only after the end was seen, so it was the cancel and not the rest of the file that ended
  // the download.
  released = true;
  EXPECT_EQ(prompt.describe(), "idle");
  EXPECT_FALSE(fs::exists(model()));
}

TEST(MattePrompts, AThreadThatCannotStartOrEndsWithoutAWordIsAFailure) {
  const RVMModelStore store = app_matte_store();
  MattePrompt refused;
  // Throws in place of a thread that cannot start; the prompt must turn that into a failure rather
  // than pass it on.
  refused.download(store, [](auto, auto, auto) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  EXPECT_FALSE(refused.downloading());
  EXPECT_EQ(refused.describe(),
            fmt::format("failed \"The download couldn't start: {}.\"",
                        std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)).what()));

  MattePrompt dropped;
  // The promise is destroyed unset as the starter returns, so the future is ready with a broken
  // promise and a single poll is enough.
  dropped.download(store, [](auto, auto, std::promise<DownloadResult>) {});
  EXPECT_EQ(dropped.poll(), MatteOutcome::failed);
  EXPECT_EQ(dropped.describe(), "failed \"The download stopped.\"");
}

TEST(MattePrompts, ProgressWordsInMegabytes) {
  std::shared_ptr<net::DownloadWatch> watch;
  MattePrompt prompt;
  EXPECT_EQ(prompt.progress_text(), std::nullopt);
  std::promise<DownloadResult> kept;
  // Keeps the watch and the promise, so the test itself reports the progress and decides when the
  // download ends.
  prompt.download(app_matte_store(), [&](auto, std::shared_ptr<net::DownloadWatch> w, std::promise<DownloadResult> p) {
    watch = std::move(w);
    kept = std::move(p);
  });
  // The cases run in order on one watch, so a total reported in one still holds in the next. 1.25
  // and 3.75 lie exactly halfway and round to the even digit: 1.2 and 3.8.
  struct Case {
    std::uint64_t done;
    std::optional<std::uint64_t> total;
    ProgressWords words;
  } cases[] = {
      {0, std::nullopt, {"0.0 MB", 0, false}},
      {1'250'000, std::nullopt, {"1.2 MB", 0, false}},
      {3'750'000, 15'000'000, {"3.8 of 15.0 MB", 0.25, true}},
      {16'000'000, std::nullopt, {"16.0 of 15.0 MB", 1, true}},  // the total stays known; the fraction caps at 1
  };
  for (const Case& c : cases) {
    watch->report(c.done, c.total);
    EXPECT_EQ(prompt.progress_text(), c.words) << c.words.text;
  }
  EXPECT_EQ(prompt.describe(), "downloading 16.0 of 15.0 MB");
  // The promise is still held and unset, so polling must return at once without an outcome.
  EXPECT_EQ(prompt.poll(), MatteOutcome::nothing_new);
  kept.set_value({});
  EXPECT_EQ(prompt.poll(), MatteOutcome::installed);
}

TEST(MattePrompts, TheApplicationsStoreNeverFetches) {
  const RVMModelStore store = app_matte_store();
  EXPECT_EQ(store.file_name, RVMModelStore::standard().file_name);
  // Calls the fetch directly, so the refusal is checked without a file or a server.
  EXPECT_EQ((*store.fetch)(store.url).error(), MediaError::failed("the matte model isn't downloaded yet"));
}

}  // namespace
}  // namespace corvelin::app::background
