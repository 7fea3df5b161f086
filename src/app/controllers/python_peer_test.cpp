// An independent WebSocket client (Debian's python3-websockets, driven by testing/ws_peer.py) against the running
// server: it must hear the state and the script, be answered to its ping and close, and its commands must arrive.

#include <netinet/in.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controllers/controller_server.h"
#include "app/controllers/testing/raw_peer.h"
#include "app/controllers/testing/remotes.h"
#include "core/testing/checkout.h"

namespace corvelin::app::controllers::server {
namespace python_peer_test {

constexpr const char* kPython = "/usr/bin/python3";

// Why the client can't run here; none when it can.
std::optional<std::string> missing_client() {
  // The import's exit status is the answer, zero when the module loads; its output is thrown away
  // to keep the test log readable.
  const std::string check = std::string(kPython) + " -c 'import websockets' >/dev/null 2>&1";
  if (std::system(check.c_str()) == 0) return std::nullopt;
  return "the WebSocket client needs python3-websockets (scripts/setup.sh installs it)";
}

// The client's lines, and whether it ended well.
std::pair<std::vector<std::string>, bool> run_client(std::uint16_t port, int close_code) {
  // The path is put in single quotes below, so a checkout directory with spaces stays one
  // argument. Error output joins the same pipe, so a Python traceback lands in the compared lines.
  const std::string script = (checkout::source() / "src/app/controllers/testing/ws_peer.py").string();
  const std::string command =
      std::string(kPython) + " '" + script + "' " + std::to_string(port) + " " + std::to_string(close_code) + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {{}, false};
  std::vector<std::string> lines;
  char line[4096];
  // `fgets` stops at a newline or a full buffer, so a line of 4095 characters or more would arrive
  // as several entries.
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    lines.push_back(text);
  }
  // `pclose` waits for the client to exit and gives zero only when it ended with status 0.
  return {lines, ::pclose(pipe) == 0};
}

TEST(ControllersPythonPeer, IsToldTheStateAndScriptAndAnsweredToItsPingAndClose) {
  if (const auto why = missing_client()) {
    const char* require = std::getenv("CORVELIN_REQUIRE_WEBSOCKETS");
    // Where the client is required, its absence fails the test instead of skipping it: `CI` set to
    // anything, or the other variable set to exactly "1".
    if (std::getenv("CI") || (require && std::string_view(require) == "1")) FAIL() << *why;
    GTEST_SKIP() << *why;
  }
  auto started = ControllerServer::start({});
  ASSERT_TRUE(started) << started.error();
  ControllerServer& server = **started;
  server.set_state(wire::StateData{});
  // Both are set before a client connects, so each client must be told them on joining.
  server.set_script(wire::ScriptData{"s-1", "Intro", {"One"}, 3});
  const std::uint16_t port = ntohs(reinterpret_cast<const sockaddr_in*>(&server.bound.front().storage)->sin_port);

  // 1005 is WebSocket's code for a close without a status, and the expected answer is 1000; 1001
  // is expected back unchanged.
  const std::vector<std::pair<int, std::string>> closes = {{1005, "closed 1000"}, {1001, "closed 1001"}};
  for (const auto& [code, answer] : closes) {
    SCOPED_TRACE(code);
    const auto [lines, ended_well] = run_client(port, code);
    EXPECT_TRUE(ended_well);
    EXPECT_EQ(lines, (std::vector<std::string>{"received state script_loaded", "pong", answer}));
  }
  // The client can exit before the server has dropped it, so the events are read only once the
  // table is empty.
  EXPECT_TRUE(testing::eventually([&] { return server.clients().empty(); }));
  EXPECT_EQ(testing::Remotes::words_of(server.events),
            (std::vector<std::string>{"Joined 1", "Command toggle_play", "Command speed_up", "Left 1", "Joined 2",
                                      "Command toggle_play", "Command speed_up", "Left 2"}));
  // Two commands from each of the two runs.
  EXPECT_EQ(server.stats().commands, 4u);
}

}  // namespace python_peer_test
}  // namespace corvelin::app::controllers::server
