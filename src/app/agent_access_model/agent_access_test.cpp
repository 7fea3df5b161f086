/*
 * Drives the facade against a scratch support folder and Claude Code set-up, checking its message,
 * its listener, the grants and the files on disk together. The tests follow a grant through its
 * life: made by an install, adjusted by a second one, then ended by a revoke, a failed install or
 * an uninstall. One test runs the built command-line tool against the live bridge. The others
 * cover leftover files, an unreadable grants file and the busy snapshot. After a bare `revoke()` a
 * test has to call `refresh()` before it can expect access to be off.
 */
#include "app/agent_access_model/agent_access.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/agent_access_model/claude_code_install.h"
#include "app/agent_access_model/testing/claude_setup.h"
#include "app/agent_model/process.h"
#include "app/agent_model/testing/scratch.h"
#include "core/json/parse.h"
#include "core/testing/checkout.h"

namespace corvelin::app::agent_access {
namespace {

namespace fs = std::filesystem;
using agent::testing::write_file;
using testing::ClaudeSetup;

// The set-up is declared first because the facade's initializer takes its folders from it.
// Reordering the two members would read the scratch path before it exists.
struct Facade {
  ClaudeSetup c;
  AgentAccess access = AgentAccess::open(c.scratch / "support", c.scratch / "vault");

  fs::path grants() const { return c.scratch / "support" / "Agent Connections"; }
  // Counts the `.json` files other than the store's own, so a folder holding `grants.json` and one
  // grant's file gives 1. The error code keeps a missing folder from throwing, and the count is
  // then 0.
  std::size_t connection_files() const {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(grants(), ec)) {
      if (entry.path().filename() != "grants.json" && entry.path().extension() == ".json") ++n;
    }
    return n;
  }
};

TEST(AgentAccessFacade, OpeningRemovesConnectionFilesAnEarlierRunLeft) {
  ClaudeSetup c;
  const fs::path root = c.scratch / "support" / "Agent Connections";
  fs::path left;
  {
    // The inner scope ends this store before the facade opens the same folder, as if an earlier
    // run had quit without withdrawing its files. Only the path is carried out, to look for the
    // file afterwards.
    grants::Store earlier = grants::Store::open(root);
    auto grant = earlier.add("Agent", true, false, std::nullopt);
    ASSERT_TRUE(grant);
    ASSERT_TRUE(earlier.publish(4242));
    left = earlier.connection_file(grant->id);
    ASSERT_TRUE(fs::exists(left));
  }
  AgentAccess access = AgentAccess::open(c.scratch / "support", c.scratch / "vault");
  EXPECT_FALSE(fs::exists(left));
  EXPECT_EQ(access.message, "Agent access is off.");
  EXPECT_FALSE(access.on());
}

TEST(AgentAccessFacade, AFreshStartWithNoGrantsStaysOff) {
  ClaudeSetup c;
  AgentAccess access = AgentAccess::open(c.scratch / "support", c.scratch / "vault");
  // With no live grant this takes the path through `stop()` although no listener was ever started,
  // so stopping must also work when access is already off.
  access.refresh();
  EXPECT_EQ(access.message, "Agent access is off.");
  EXPECT_FALSE(access.on());
}

TEST(AgentAccessFacade, InstallMakesTheGrantTurnsAccessOnAndReinstallAdjustsIt) {
  Facade f;
  ASSERT_TRUE(f.access.install_claude_code(f.c.paths, true, false));
  EXPECT_EQ(f.access.message, "Ready for agents on this computer. Keep Nimbrello open.");
  EXPECT_TRUE(f.access.on());
  EXPECT_NE(f.access.port(), 0);
  auto live = f.access.live();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].name, "Claude Code");
  EXPECT_EQ(live[0].client, "claudeCode");
  EXPECT_TRUE(live[0].can_write);
  // This lookup goes through the id recorded in the set-up, so it proves that the install recorded
  // the very grant that is live.
  EXPECT_EQ(f.access.claude_code_grant(f.c.paths), live[0]);
  EXPECT_EQ(f.connection_files(), 1u);
  EXPECT_EQ(f.access.claude_code_status(f.c.paths).describe(),
            "installed cli=current skill=current server=current claude=found");

  // The second install finds the recorded grant and changes its write permission from true to
  // false. A count of 2 here would mean that it had added another grant instead.
  ASSERT_TRUE(f.access.install_claude_code(f.c.paths, false, false));
  live = f.access.live();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_FALSE(live[0].can_write);

  // Revoked, the grant no longer counts: the entry naming its file reads as another.
  ASSERT_TRUE(f.access.revoke(live[0].id));
  // Revoking changes only the store. The refresh then finds no live grant, ends the listener and
  // withdraws the files.
  f.access.refresh();
  EXPECT_EQ(f.access.message, "Agent access is off.");
  EXPECT_EQ(f.access.claude_code_grant(f.c.paths), std::nullopt);
  EXPECT_EQ(f.access.claude_code_status(f.c.paths).server.kind, claude_code::ServerState::Kind::Other);
  EXPECT_EQ(f.connection_files(), 0u);
}

// The real command-line tool as the set-up copies it, started the way Claude Code starts it from its entry.
TEST(AgentAccessFacade, TheInstalledToolServesTheScriptsOverTheGrantsConnectionFile) {
  Facade f;
  f.c.paths.cli_source = checkout::build() / "nimbrello";
  ASSERT_TRUE(f.access.install_claude_code(f.c.paths, true, false));
  auto config = parse(f.c.config());
  ASSERT_TRUE(config.has_value()) << f.c.config();
  const Json* entry = config->as_object()->find("mcpServers")->as_object()->find("nimbrello");
  ASSERT_NE(entry, nullptr);
  // The command and its arguments are put in single quotes for the shell, which holds as long as
  // none of them contains a single quote.
  std::string command = fmt::format("'{}'", std::string_view(*entry->as_object()->find("command")->as_string()));
  for (const Json& argument : *entry->as_object()->find("args")->as_array())
    command += fmt::format(" '{}'", std::string_view(*argument.as_string()));

  // The answer to one tools/call after the handshake.
  const auto call = [&](std::string_view tool, std::string_view arguments) {
    // `printf` writes the three messages one per line into the tool's input, and the input then
    // ends. The messages are single-quoted as well, so the arguments passed in must not contain a
    // single quote.
    const std::string script = fmt::format(
        "printf '%s\\n' '{}' '{}' '{}' | {}",
        R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"claude-code","version":"2"}}})",
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
        fmt::format(R"({{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{{"name":"{}","arguments":{}}}}})", tool,
                    arguments),
        command);
    auto ran = agent::process::ask(
        {.program = "/bin/sh", .arguments = {"-c", script}, .environment = std::nullopt, .folder = std::nullopt},
        std::chrono::seconds(30));
    EXPECT_TRUE(ran && ran->code == 0) << (ran ? ran->error : "didn't end");
    const std::string output = ran ? ran->output : "";
    // The notification gets no answer, so the output holds two lines: the handshake's answer and
    // the call's. Parsing starts after the first newline, and output without one is parsed as
    // empty text and fails the check below.
    const std::size_t second = output.find('\n');
    auto answer = parse(second == std::string::npos ? "" : output.substr(second + 1));
    EXPECT_TRUE(answer && answer->is_object()) << output;
    const Json* result = answer && answer->is_object() ? answer->as_object()->find("result") : nullptr;
    // An answer without a result counts as failed and carries the whole output, so the test can
    // show it. Otherwise the pair holds the tool's own error flag and its text.
    if (!result) return std::pair<bool, std::string>{true, output};
    const Json& text = *(*result->as_object()->find("content")->as_array())[0].as_object()->find("text");
    return std::pair<bool, std::string>{*result->as_object()->find("isError")->as_bool(),
                                        std::string(std::string_view(*text.as_string()))};
  };

  const auto [create_failed, created] =
      call("script_create", R"({"operation_id":"op-1","title":"Launch talk","markdown":"# Launch talk"})");
  EXPECT_FALSE(create_failed) << created;
  EXPECT_NE(created.find(R"("ok":true)"), std::string::npos) << created;
  const auto [list_failed, listed] = call("script_list", "{}");
  EXPECT_FALSE(list_failed) << listed;
  EXPECT_NE(listed.find(R"("title":"Launch talk")"), std::string::npos) << listed;
  // The id is a number here, and the call is expected to come back as a tool error whose text
  // begins with the argument's name.
  const auto [wrong_failed, wrong] = call("script_read", R"({"id":7})");
  EXPECT_TRUE(wrong_failed);
  EXPECT_TRUE(wrong.starts_with("id")) << wrong;

  // Revoking takes the grant's file away, but a copy the agent kept still reaches the bridge while it runs:
  // the bridge's own answer. Once access is off, nothing answers at the port.
  const fs::path file = f.grants() / (f.access.live()[0].id.text() + ".json");
  // Read before the revoke, which takes the file away.
  const std::string kept = testing::read_text(file);
  ASSERT_TRUE(f.access.revoke(f.access.live()[0].id));
  write_file(file, kept, 0600);
  const auto [revoked_failed, revoked] = call("script_list", "{}");
  EXPECT_TRUE(revoked_failed);
  EXPECT_EQ(revoked, R"({"error":"connection_denied","ok":false})");
  f.access.refresh();
  // The refresh has ended the listener, so the restored file now names a port where nothing
  // answers. The tool then reports that it couldn't reach the bridge, unlike the case below, where
  // no file exists and it says that access is off.
  write_file(file, kept, 0600);
  const auto [stopped_failed, stopped] = call("script_list", "{}");
  EXPECT_TRUE(stopped_failed);
  EXPECT_TRUE(stopped.starts_with("Couldn't reach Nimbrello's agent access")) << stopped;
  fs::remove(file);
  const auto [off_failed, off] = call("script_list", "{}");
  EXPECT_TRUE(off_failed);
  EXPECT_NE(off.find("Agent access is off"), std::string::npos) << off;
}

TEST(AgentAccessFacade, AFailedInstallRevokesOnlyTheGrantItMade) {
  Facade f;
  // This file makes the set-up's `claude` refuse the server, so the install fails after its grant
  // has been made.
  write_file(f.c.paths.home / "claude-fail", "");
  const auto failed = f.access.install_claude_code(f.c.paths, true, false);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Claude Code didn't accept the server: ")) << failed.error();
  EXPECT_TRUE(f.access.live().empty());
  EXPECT_FALSE(f.access.on());

  fs::remove(f.c.paths.home / "claude-fail");
  ASSERT_TRUE(f.access.install_claude_code(f.c.paths, true, false));
  // This time the grant comes from the successful install before it. The failing call only reuses
  // it, so it stays live and access stays on.
  write_file(f.c.paths.home / "claude-fail", "");
  ASSERT_FALSE(f.access.install_claude_code(f.c.paths, true, false));
  EXPECT_EQ(f.access.live().size(), 1u);
  EXPECT_TRUE(f.access.on());
}

TEST(AgentAccessFacade, UninstallRevokesTheGrantAndTurnsAccessOff) {
  Facade f;
  ASSERT_TRUE(f.access.install_claude_code(f.c.paths, false, false));
  EXPECT_EQ(f.access.uninstall_claude_code(f.c.paths), std::nullopt);
  EXPECT_EQ(f.access.message, "Agent access is off.");
  EXPECT_TRUE(f.access.live().empty());
  EXPECT_EQ(f.connection_files(), 0u);

  ASSERT_TRUE(f.access.install_claude_code(f.c.paths, false, false));
  // An edited skill belongs to the person, so the uninstall leaves it and returns a note naming
  // its folder. The untouched skill above gave no note.
  write_file(f.c.paths.skill_target() / "SKILL.md", "# mine\n");
  EXPECT_EQ(f.access.uninstall_claude_code(f.c.paths),
            fmt::format("Your nimbrello-edit skill in {} was left in place.", f.c.paths.skill_target().string()));
}

TEST(AgentAccessFacade, SetBusyReplacesOnlyAChangedSnapshotAndNeverWaitsForTheLock) {
  Facade f;
  const service::Busy busy{format::Uuid::new_v4(), true, std::nullopt};
  f.access.set_busy(busy);
  // The state is read without the lock here because no listener has been started, so no bridge
  // thread shares it.
  EXPECT_EQ(f.access.state->state.busy, busy);
  {
    std::lock_guard held(f.access.state->mutex);
    // The call comes from another thread because a thread must not try to lock a mutex it already
    // holds. If `set_busy()` waited for the lock, the join would never return.
    std::thread([&] { f.access.set_busy(service::Busy{}); }).join();  // returns at once
  }
  // The skipped snapshot isn't kept for later: the first one stays until the next call made with
  // the lock free.
  EXPECT_EQ(f.access.state->state.busy, busy);
  f.access.set_busy(service::Busy{});
  EXPECT_EQ(f.access.state->state.busy, service::Busy{});
}

TEST(AgentAccessFacade, AStoreThatCannotBeTrustedKeepsAccessOffWithItsText) {
  ClaudeSetup c;
  // Text that isn't JSON makes the store open with a failure, and `refresh()` shows that failure's
  // words instead of the plain "off" message.
  write_file(c.scratch / "support" / "Agent Connections" / "grants.json", "not json");
  AgentAccess access = AgentAccess::open(c.scratch / "support", c.scratch / "vault");
  access.refresh();
  EXPECT_EQ(access.message, "Agent connections could not be loaded. Access is off.");
  const auto refused = access.install_claude_code(c.paths, true, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The grant couldn't be made (invalid_arguments).");
  // The install stops when the store refuses the grant, before any of the set-up is written.
  EXPECT_FALSE(fs::exists(c.paths.engine_home));
}

}  // namespace
}  // namespace corvelin::app::agent_access
