// corvelin-app started as a person starts it (no test marker), on a package whose recording has sound and no
// words: opening it starts the transcript job, which must not fetch the speech model until the person presses
// Download. The model host is reached through an HTTPS proxy on loopback that refuses every tunnel and keeps
// what it was asked; nothing can leave the machine.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "api/testing/json_at.h"
#include "app/host/testing/agent_client.h"
#include "app/host/testing/host_package.h"
#include "app/shell/testing/app_process.h"
#include "core/testing/checkout.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin::app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Long enough for a loaded two-core machine to open the package and run its first analyses.
constexpr auto kPatience = std::chrono::seconds(90);

std::string asked(const net::ScriptedHttpServer& proxy) {
  std::string out;
  for (const auto& request : proxy.requests()) out += fmt::format("{} {}\n", request.method, request.target);
  return out;
}

// The transcript analysis of the package's one recording as the engine API reports it, once it has failed.
std::optional<std::string> failed_transcript(const fs::path& twin) {
  const std::optional<Json> reply = testing::engine_reply(twin, "media");
  if (!reply) return std::nullopt;
  const std::string state = testing_support::json_at(*reply, "items.0.analysis.transcript.state");
  if (state != R"("failed")") return std::nullopt;
  return testing_support::json_at(*reply, "items.0.analysis.transcript.message");
}

TEST(SpeechModelConsent, NothingIsFetchedUntilThePersonPressesDownload) {
  testing::HeadlessHome home;
  testing::HostPackage package;
  package.record({1}, true, {checkout::testdata() / "media/strip_sound_2s.mp4", 2});
  net::ScriptedHttpServer proxy([](const auto&, auto& connection) {
    connection.reply(403, "");
    connection.close();
  });
  auto environment = home.environment();
  for (const char* name : {"https_proxy", "HTTPS_PROXY"}) environment[name] = proxy.url("");

  const fs::path go = home.root() / "go";
  const fs::path stop = home.root() / "stop";
  const fs::path script = home.root() / "consent.drive";
  // A first start: the first-run sheet covers the window until Escape puts it away.
  std::ofstream(script) << fmt::format(
      "expect first-run open\nkey escape\nexpect first-run closed\nuntil {}\nexpect Get it (661 MB)\n"
      "click @#model-download\nuntil {}\nkey cmd-q\n",
      go.string(), stop.string());
  testing::Finished finished;
  std::thread app([&] {
    finished = testing::run_program(
        checkout::build() / "corvelin-app",
        {"--open", package.path().string(), "--drive", script.string(), "--quit-after", "240"}, environment, 300);
  });
  const auto touch = [](const fs::path& file) { std::ofstream{file}; };

  // The job runs and is refused for want of consent, before anything is asked of the network.
  std::optional<std::string> refusal;
  for (const auto deadline = Clock::now() + kPatience; !refusal && Clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    refusal = failed_transcript(package.twin());
  }
  EXPECT_TRUE(refusal.has_value()) << "the transcript job never failed";
  EXPECT_NE(refusal.value_or("").find("getting it failed: it needs a 661 MB download, which hasn't been agreed to yet"),
            std::string::npos)
      << refusal.value_or("");
  EXPECT_EQ(asked(proxy), "");

  // The person's Download asks the model host.
  touch(go);
  for (const auto deadline = Clock::now() + kPatience; proxy.requests().empty() && Clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(asked(proxy).find("CONNECT huggingface.co:443"), std::string::npos) << asked(proxy);
  touch(stop);
  app.join();
  EXPECT_EQ(finished.status, 0) << finished.error;
}

}  // namespace
}  // namespace corvelin::app
