#include "app/agent_access_model/agent_access.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/agent_access_model/claude_code_install.h"
#include "app/agent_access_model/testing/claude_setup.h"
#include "app/agent_model/testing/scratch.h"

namespace corvelin::app::agent_access {
namespace {

namespace fs = std::filesystem;
using agent::testing::write_file;
using testing::ClaudeSetup;

struct Facade {
  ClaudeSetup c;
  AgentAccess access = AgentAccess::open(c.scratch / "support", c.scratch / "vault");

  fs::path grants() const { return c.scratch / "support" / "Agent Connections"; }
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
  EXPECT_EQ(f.access.claude_code_grant(f.c.paths), live[0]);
  EXPECT_EQ(f.connection_files(), 1u);
  EXPECT_EQ(f.access.claude_code_status(f.c.paths).describe(),
            "installed cli=current skill=current server=current claude=found");

  ASSERT_TRUE(f.access.install_claude_code(f.c.paths, false, false));
  live = f.access.live();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_FALSE(live[0].can_write);

  // Revoked, the grant no longer counts: the entry naming its file reads as another.
  ASSERT_TRUE(f.access.revoke(live[0].id));
  f.access.refresh();
  EXPECT_EQ(f.access.message, "Agent access is off.");
  EXPECT_EQ(f.access.claude_code_grant(f.c.paths), std::nullopt);
  EXPECT_EQ(f.access.claude_code_status(f.c.paths).server.kind, claude_code::ServerState::Kind::Other);
  EXPECT_EQ(f.connection_files(), 0u);
}

TEST(AgentAccessFacade, AFailedInstallRevokesOnlyTheGrantItMade) {
  Facade f;
  write_file(f.c.paths.home / "claude-fail", "");
  const auto failed = f.access.install_claude_code(f.c.paths, true, false);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Claude Code didn't accept the server: ")) << failed.error();
  EXPECT_TRUE(f.access.live().empty());
  EXPECT_FALSE(f.access.on());

  fs::remove(f.c.paths.home / "claude-fail");
  ASSERT_TRUE(f.access.install_claude_code(f.c.paths, true, false));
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
  write_file(f.c.paths.skill_target() / "SKILL.md", "# mine\n");
  EXPECT_EQ(f.access.uninstall_claude_code(f.c.paths),
            fmt::format("Your nimbrello-edit skill in {} was left in place.", f.c.paths.skill_target().string()));
}

TEST(AgentAccessFacade, SetBusyReplacesOnlyAChangedSnapshotAndNeverWaitsForTheLock) {
  Facade f;
  const service::Busy busy{format::Uuid::new_v4(), true, std::nullopt};
  f.access.set_busy(busy);
  EXPECT_EQ(f.access.state->state.busy, busy);
  {
    std::lock_guard held(f.access.state->mutex);
    std::thread([&] { f.access.set_busy(service::Busy{}); }).join();  // returns at once
  }
  EXPECT_EQ(f.access.state->state.busy, busy);
  f.access.set_busy(service::Busy{});
  EXPECT_EQ(f.access.state->state.busy, service::Busy{});
}

TEST(AgentAccessFacade, AStoreThatCannotBeTrustedKeepsAccessOffWithItsText) {
  ClaudeSetup c;
  write_file(c.scratch / "support" / "Agent Connections" / "grants.json", "not json");
  AgentAccess access = AgentAccess::open(c.scratch / "support", c.scratch / "vault");
  access.refresh();
  EXPECT_EQ(access.message, "Agent connections could not be loaded. Access is off.");
  const auto refused = access.install_claude_code(c.paths, true, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The grant couldn't be made (invalid_arguments).");
  EXPECT_FALSE(fs::exists(c.paths.engine_home));
}

}  // namespace
}  // namespace corvelin::app::agent_access
