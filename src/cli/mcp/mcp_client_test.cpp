// The command-line tool under the real MCP client (tools/mcp_client, installed by scripts/setup.sh), with the
// project held by nobody and with the project held by an application that serves its API.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "cli/mcp/project_tools.h"
#include "cli/mcp/testing/tool_process.h"
#include "core/testing/checkout.h"

extern char** environ;

namespace corvelin {
namespace {

namespace fs = std::filesystem;

class McpClientTest : public EngineFixture {
 protected:
  // Node and the pinned client, or why the test can't run.
  std::optional<std::string> missing() {
    if (!fs::exists(checkout::mcp_client() / "node_modules" / "@modelcontextprotocol" / "sdk"))
      return "the MCP client isn't installed (scripts/setup.sh installs it)";
    // The Node the renderer add-on pins, which setup unpacks beside the client.
    node_ = checkout::mcp_client() / "node" / "bin" / "node";
    if (::access(node_->c_str(), X_OK) != 0) return "the pinned Node isn't installed (scripts/setup.sh installs it)";
    return std::nullopt;
  }

  // The client script's exit status; what it and the tool printed goes to `output`.
  int run_client(const std::vector<std::string>& extra, std::string& output) {
    const fs::path log = dir_ / "client.log";
    std::vector<std::string> words = {
        node_->string(), (checkout::source() / "tools" / "mcp_client" / "check.mjs").string(),
        checkout::mcp_client().string(), (checkout::build() / "nimbrello").string(), file_.string()};
    words.insert(words.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = -1;
    const int started = posix_spawn(&child, node_->c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::size_t tracks_on_disk() {
    auto loaded = ProjectFile::load(file_);
    EXPECT_TRUE(loaded.has_value());
    return loaded ? loaded->first.audioTracks.size() : 0;
  }

  std::optional<fs::path> node_;
};

#define REQUIRE_CLIENT()                   \
  if (auto why = missing()) {              \
    if (std::getenv("CI")) FAIL() << *why; \
    GTEST_SKIP() << *why;                  \
  }

TEST_F(McpClientTest, ServesAProjectNobodyHoldsAndLetsItGoAtTheEnd) {
  REQUIRE_CLIENT();
  close();
  const std::size_t tracks = tracks_on_disk();
  std::string output;
  ASSERT_EQ(run_client({}, output), 0) << output;
  // The headless session saved and let go: nobody holds the project, its lock file is gone.
  EXPECT_FALSE(live_lock(file_).has_value());
  EXPECT_FALSE(fs::exists(lock_url(file_)));
  auto loaded = ProjectFile::load(file_);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(loaded->first.audioTracks.size(), tracks);
  EXPECT_EQ(loaded->second, 3);  // opened at 1, the edit, its undo
}

TEST_F(McpClientTest, CarriesCallsToTheApplicationThatHoldsTheProject) {
  REQUIRE_CLIENT();
  close();
  auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
  ASSERT_TRUE(opened.has_value());
  session_ = *opened;
  auto host = EngineAPIHost::start(session_, 0);
  ASSERT_TRUE(host.has_value()) << host.error().message;
  // The panel's desk, allowing every prompt with the input it was given.
  std::vector<std::string> prompted;
  (*host)->server().set_on_agent_prompt([&prompted](const JSONValue& request) {
    const JSONObject* asked = request.as_object();
    const JSONValue* tool = asked ? asked->find("tool_name") : nullptr;
    prompted.push_back(tool && tool->is_string() ? *tool->as_string() : "");
    JSONObject reply;
    reply.set("behavior", "allow");
    if (const JSONValue* input = asked ? asked->find("input") : nullptr) reply.set("updatedInput", *input);
    return JSONValue(std::move(reply));
  });

  std::string output;
  ASSERT_EQ(run_client({"--agent-panel"}, output), 0) << output;
  // Both steps went through the application's own coordinator: the undone edit waits to be redone there.
  const NextSteps steps = session_->coordinator()->next_steps();
  ASSERT_TRUE(steps.redo.has_value());
  EXPECT_EQ(steps.redo->label, "Add a track");
  EXPECT_EQ(session_->coordinator()->revision(), 3);
  EXPECT_EQ(prompted, std::vector<std::string>{"mcp__nimbrello__export"});
  (*host)->stop(1);
  EXPECT_EQ(read_lock(file_)->owner, SessionOwner::app);
}

// A call that waits (here a prompt the person hasn't answered) holds up neither a ping nor another call; when
// its answer comes it is answered under its own id. Closing the input then ends the tool.
class ToolProcessTest : public EngineFixture {};

TEST_F(ToolProcessTest, ACallThatWaitsHoldsUpNoOther) {
  close();
  auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
  ASSERT_TRUE(opened.has_value());
  session_ = *opened;
  auto host = EngineAPIHost::start(session_, 0);
  ASSERT_TRUE(host.has_value());
  std::mutex mutex;
  std::condition_variable changed;
  bool answered = false;
  (*host)->server().set_on_agent_prompt([&](const JSONValue&) {
    std::unique_lock guard(mutex);
    changed.wait(guard, [&] { return answered; });
    JSONObject reply;
    reply.set("behavior", "deny");
    reply.set("message", "No.");
    return JSONValue(std::move(reply));
  });

  mcp::testing::ToolProcess tool({"mcp", "--project", file_.string(), "--agent-panel"});
  ASSERT_TRUE(tool.running());
  ASSERT_TRUE(tool.ask(std::string(mcp::testing::kInitialize)).has_value());
  ASSERT_TRUE(tool.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"agent_prompt",)"
                        R"("arguments":{"tool_name":"mcp__nimbrello__export","input":{}}}})"));
  EXPECT_EQ(tool.ask(R"({"jsonrpc":"2.0","id":2,"method":"ping"})"), R"({"id":2,"jsonrpc":"2.0","result":{}})");
  const std::optional<std::string> status =
      tool.ask(R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"status","arguments":{}}})");
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->starts_with(R"({"id":3,)")) << *status;
  EXPECT_NE(status->find(R"("isError":false)"), std::string::npos) << *status;
  {
    std::lock_guard guard(mutex);
    answered = true;
  }
  changed.notify_all();
  EXPECT_EQ(tool.receive(), R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"{\"behavior\":\"deny\",)"
                            R"(\"message\":\"No.\"}","type":"text"}],"isError":false}})");
  EXPECT_EQ(tool.end(), 0);
  (*host)->stop(1);
}

// A project another command holds is named with its holder once the wait for it is over, and nothing is held
// here; the first holder's tool lets go when its input closes, and the project is free again.
TEST_F(ToolProcessTest, AProjectAnotherCommandHoldsIsSaidSo) {
  close();
  mcp::testing::ToolProcess holder({"mcp", "--project", file_.string()});
  ASSERT_TRUE(holder.ask(std::string(mcp::testing::kInitialize)).has_value());
  const std::optional<std::string> held =
      holder.ask(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"status","arguments":{}}})");
  ASSERT_TRUE(held && held->find(R"("isError":false)") != std::string::npos) << held.value_or("no answer");
  const std::optional<SessionLock> lock = read_lock(file_);
  ASSERT_TRUE(lock.has_value());
  EXPECT_EQ(lock->owner, SessionOwner::cli);

  mcp::ProjectTools tools(file_, false, ProjectClient::Periods{.busy_wait = 0.2, .app_wait = 0.2, .notice_delay = 0.1});
  const std::optional<mcp::ToolReply> busy = tools.call("status", {});
  EXPECT_EQ(*busy, (mcp::ToolReply{fmt::format("p.vantle is busy in another nimbrello command (pid {}). Try again "
                                               "when it finishes.",
                                               lock->pid),
                                   true}));
  EXPECT_EQ(read_lock(file_)->pid, lock->pid);

  EXPECT_EQ(holder.end(), 0);
  EXPECT_FALSE(live_lock(file_).has_value());
  EXPECT_FALSE(tools.call("status", {})->error);
}

}  // namespace
}  // namespace corvelin
