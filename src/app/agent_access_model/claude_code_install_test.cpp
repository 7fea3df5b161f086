/*
 * Runs install, run, copy_tree and uninstall for real against a ClaudeSetup, whose home, sources
 * and claude script all lie in scratch folders. Each test arranges files, makes the call, then
 * reads back three things: the files on disk, the states that status() and its helpers derive from
 * them, and the log of commands the claude script received. Files named claude-fail and
 * claude-hang in the home folder switch the script's behaviour. The tests also check that no
 * temporary output file of this process remains.
 */
#include "app/agent_access_model/claude_code_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/agent_access_model/testing/claude_setup.h"
#include "app/agent_model/testing/scratch.h"

namespace corvelin::app::agent_access::claude_code {
namespace {

namespace fs = std::filesystem;
using agent::testing::write_file;
using agent::testing::write_script;
using testing::ClaudeSetup;
using testing::read_text;
using Kind = Failure::Kind;

// A folder that can't be opened gives an empty list, because the iterator then starts at its end.
// Sorting makes exact comparisons possible, as directory order isn't fixed.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) out.push_back(entry.path().filename().string());
  std::ranges::sort(out);
  return out;
}

// The process id in the prefix keeps output files of other test processes running at the same time
// out of the list.
std::vector<std::string> our_outputs() {
  std::vector<std::string> out;
  const std::string prefix = fmt::format("nimbrello-claude-{}-", ::getpid());
  for (const std::string& name : names_in(fs::temp_directory_path())) {
    if (name.starts_with(prefix)) out.push_back(name);
  }
  return out;
}

TEST(ClaudeCodeInstall, InstallsTheThreePartsAndReadsBackComplete) {
  ClaudeSetup c;
  const fs::path connection = c.scratch / "grants" / "A.json";
  ASSERT_TRUE(install(c.paths, connection, false));
  const Status s = status(c.paths, connection);
  EXPECT_EQ(s.describe(), "installed cli=current skill=current server=current claude=found");
  // The exact list proves two things at once: the bundle travelled with the tool, and no staging
  // folder stayed behind in bin.
  EXPECT_EQ(names_in(c.paths.engine_home / "bin"), (std::vector<std::string>{"Engine_Speech.bundle", "nimbrello"}));
  EXPECT_NE(fs::status(c.paths.installed_cli()).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(read_text(c.paths.engine_home / "bin" / "Engine_Speech.bundle" / "model.bin"), "weights");
  // The remove comes before the add, and everything after "--" is the command line claude is to
  // store for the server.
  EXPECT_EQ(c.calls(), fmt::format("mcp remove --scope user nimbrello\n"
                                   "mcp add --scope user nimbrello -- {} mcp --connection {}\n",
                                   c.paths.installed_cli().string(), connection.string()));
  EXPECT_TRUE(our_outputs().empty());
}

// Every precondition has to be checked before the first write, so each case starts from a fresh
// setup and must leave no engine home, no claude config and no logged call.
TEST(ClaudeCodeInstall, RefusesBeforeWritingAnything) {
  struct Case {
    std::string name;
    std::function<void(ClaudeSetup&)> arrange;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {"no claude", [](ClaudeSetup& c) { c.paths.claude.reset(); }, Kind::NotInstalled},
      {"no tool", [](ClaudeSetup& c) { fs::remove(c.paths.cli_source); }, Kind::NoCommandLine},
      {"tool not executable", [](ClaudeSetup& c) { fs::permissions(c.paths.cli_source, fs::perms::owner_read); },
       Kind::NoCommandLine},
      {"tool a folder",
       [](ClaudeSetup& c) {
         fs::remove(c.paths.cli_source);
         fs::create_directories(c.paths.cli_source);
       },
       Kind::NoCommandLine},
      {"no skill", [](ClaudeSetup& c) { c.paths.skill_source.clear(); }, Kind::NoSkill},
      {"skill without files",
       [](ClaudeSetup& c) {
         // The hash walk skips .DS_Store, so a folder holding only that file counts as having no
         // files at all.
         fs::remove_all(c.paths.skill_source);
         write_file(c.paths.skill_source / ".DS_Store", "x");
       },
       Kind::NoSkill},
      {"foreign skill", [](ClaudeSetup& c) { write_file(c.paths.skill_target() / "SKILL.md", "theirs"); },
       Kind::SkillForeign},
  };
  for (const Case& k : cases) {
    ClaudeSetup c;
    k.arrange(c);
    const auto result = install(c.paths, std::nullopt, false);
    ASSERT_FALSE(result) << k.name;
    EXPECT_EQ(result.error().kind, k.kind) << k.name;
    EXPECT_FALSE(fs::exists(c.paths.engine_home)) << k.name;
    EXPECT_FALSE(fs::exists(c.paths.claude_config())) << k.name;
    EXPECT_EQ(c.calls(), "") << k.name;
  }
  ClaudeSetup c;
  c.paths.claude.reset();
  EXPECT_EQ(install(c.paths, std::nullopt, false).error().message(),
            "Claude Code isn't installed on this computer. Install it, then try again.");
}

TEST(ClaudeCodeInstall, AChangedSkillIsLeftAloneUnlessReplacedAndThenKeptAside) {
  ClaudeSetup c;
  ASSERT_TRUE(install(c.paths, std::nullopt, false));
  write_file(c.paths.skill_target() / "SKILL.md", "# mine\n");
  const std::string tool_before = read_text(c.paths.installed_cli());
  // A tool with new contents makes an early copy visible: had the refused install replaced the
  // tool before checking the skill, the comparison with tool_before would fail.
  write_file(c.paths.cli_source, "#!/bin/sh\necho tool 2\n", 0755);
  // Clears the calls of the first install, so an empty log below speaks for the refused one alone.
  fs::remove(c.paths.home / "claude-calls.log");

  const auto refused = install(c.paths, std::nullopt, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            fmt::format("You changed the nimbrello-edit skill in {} since it was installed, so it was left alone. "
                        "Choose Replace to keep yours aside and install the current one.",
                        c.paths.skill_target().string()));
  EXPECT_EQ(read_text(c.paths.installed_cli()), tool_before);
  EXPECT_EQ(c.calls(), "");

  ASSERT_TRUE(install(c.paths, std::nullopt, true));
  const std::vector<std::string> backups = names_in(c.paths.backups_folder());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(backups[0].starts_with("nimbrello-edit 20")) << backups[0];
  EXPECT_EQ(backups[0].find(':'), std::string::npos);
  // Compares lengths, as the time itself varies: 15 characters of name and space plus 18 of
  // timestamp make 33. A name with a counter or fractions of a second would fail here.
  EXPECT_EQ(backups[0].size(), std::string("nimbrello-edit 2026-01-02T030405Z").size()) << backups[0];
  EXPECT_EQ(read_text(c.paths.backups_folder() / backups[0] / "SKILL.md"), "# mine\n");
  EXPECT_EQ(skill_state(c.paths), SkillState::Current);
  EXPECT_EQ(cli_state(c.paths), CliState::Current);
}

TEST(ClaudeCodeInstall, ACurrentSkillIsUntouchedButTheToolAndEntryAreRedone) {
  ClaudeSetup c;
  // The source brings a manifest of its own with a false hash. The installed manifest must hold
  // the computed hash instead, which is the same with or without this file because the walk leaves
  // manifests out.
  write_file(c.paths.skill_source / ".nimbrello-install.json", R"({"hash":"sha256:shipped"})");
  ASSERT_TRUE(install(c.paths, std::nullopt, false));
  const fs::path manifest_file = c.paths.skill_target() / ".nimbrello-install.json";
  EXPECT_EQ(recorded_hash(c.paths.skill_target()), skill_hash(c.paths.skill_source).value());
  // The added space survives only if the skill folder isn't copied again, which is what the
  // ends_with check after the second install relies on.
  write_file(manifest_file, read_text(manifest_file) + " ");  // marks this copy, still the same hash
  write_file(c.paths.installed_cli(), "stale", 0755);
  fs::create_directories(c.paths.skills_folder() / "nimbrello-edit.installing" / "left");
  fs::create_directories(c.paths.engine_home / "bin" / ".installing-stale");

  ASSERT_TRUE(install(c.paths, std::nullopt, false));
  EXPECT_TRUE(read_text(manifest_file).ends_with("}\n "));
  EXPECT_EQ(cli_state(c.paths), CliState::Current);
  const std::string calls = c.calls();
  std::size_t adds = 0;
  // Counts the add commands over both installs; two means the server entry was written again
  // although the skill was already current.
  for (std::size_t at = calls.find("mcp add"); at != std::string::npos; at = calls.find("mcp add", at + 1)) ++adds;
  EXPECT_EQ(adds, 2u);
  // A stale tool staging folder stays (each install takes a new name); the skill's is cleared by the next copy.
  EXPECT_TRUE(fs::exists(c.paths.engine_home / "bin" / ".installing-stale"));
  // A newer source turns the skill from Current to Outdated, which makes the third install copy it
  // and so clear the leftover staging folder.
  write_file(c.paths.skill_source / "SKILL.md", "# newer\n");
  ASSERT_TRUE(install(c.paths, std::nullopt, false));
  EXPECT_FALSE(fs::exists(c.paths.skills_folder() / "nimbrello-edit.installing"));
  EXPECT_EQ(skill_state(c.paths), SkillState::Current);
}

TEST(ClaudeCodeInstall, AClaudeThatRefusesGivesTheTailOfItsOutput) {
  ClaudeSetup c;
  write_file(c.paths.home / "claude-fail", "");
  const auto result = install(c.paths, std::nullopt, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, Kind::ServerRefused);
  // The script prints more than kRefusalTail, so the detail is cut to exactly 400 characters, and
  // its ending shows that the last part was kept, not the first.
  EXPECT_EQ(result.error().detail.size(), 400u);
  EXPECT_TRUE(result.error().detail.ends_with("000000099")) << result.error().detail;
  EXPECT_TRUE(result.error().message().starts_with("Claude Code didn't accept the server: "));
  // The tool and the skill are in place all the same.
  EXPECT_EQ(cli_state(c.paths), CliState::Current);
  EXPECT_EQ(skill_state(c.paths), SkillState::Current);
  EXPECT_TRUE(our_outputs().empty());
}

TEST(ClaudeCodeRun, KillsAHangingClaudeAtTheLimitAndGivesTrimmedOutput) {
  ClaudeSetup c;
  write_file(c.paths.home / "claude-hang", "");
  const auto started = std::chrono::steady_clock::now();
  const auto hung = run(*c.paths.claude, {"mcp", "list"}, c.paths.home, std::chrono::milliseconds(300));
  // The limit is 300 ms; ten seconds leaves room for a slow machine yet stays well under the
  // default of 30 s, so a run that ignored its limit argument would be caught.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  ASSERT_FALSE(hung);
  EXPECT_EQ(hung.error().message(), "Claude Code took too long to answer. Try again.");
  fs::remove(c.paths.home / "claude-hang");

  // Prints two leading spaces and a blank last line to show the trimming, and between them the
  // environment and folder the program was given.
  const fs::path echo =
      write_script(c.scratch / "echo", R"sh(printf '  %s|%s|%s\n\n' "$HOME" "$(pwd)" "$CLAUDECODE")sh");
  ::setenv("CLAUDECODE", "1", 1);
  const auto said = run(echo, {}, c.paths.home);
  ::unsetenv("CLAUDECODE");
  ASSERT_TRUE(said) << said.error().message();
  // HOME arrives as it was passed, while pwd gives the resolved path, hence canonical. The empty
  // third field shows that CLAUDECODE, set in this process, wasn't handed on.
  EXPECT_EQ(*said, fmt::format("{}|{}|", c.paths.home.string(), fs::canonical(c.paths.home).string()));
  EXPECT_TRUE(our_outputs().empty());

  // A program that doesn't exist is an Io failure, kept apart from a claude that ran and refused.
  const auto missing = run(c.scratch / "nothing", {}, c.paths.home);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Kind::Io);
}

TEST(ClaudeCodeCopyTree, CopiesWhatLinksPointToAndStopsAtALoop) {
  ClaudeSetup c;
  write_file(c.scratch / "shared" / "a.md", "a");
  fs::create_directory_symlink(c.scratch / "shared", c.paths.skill_source / "linked");
  ASSERT_TRUE(copy_tree(c.paths.skill_source, c.scratch / "out"));
  // symlink_status doesn't follow links, so this holds only if the copy is a real folder and not a
  // copied link.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(c.scratch / "out" / "linked")));
  EXPECT_EQ(read_text(c.scratch / "out" / "linked" / "a.md"), "a");

  // The link leads from inside the skill back to its top folder, an ancestor of itself, so
  // following it would never end.
  fs::create_directory_symlink(c.paths.skill_source, c.paths.skill_source / "reference" / "up");
  const auto looped = copy_tree(c.paths.skill_source, c.scratch / "out2");
  ASSERT_FALSE(looped);
  EXPECT_EQ(looped.error().message(), "The install couldn't finish: The skill folder holds a link loop.");
}

TEST(ClaudeCodeUninstall, RemovesOurPartsKeepsAChangedSkillAndSharedBundles) {
  ClaudeSetup c;
  ASSERT_TRUE(install(c.paths, std::nullopt, false));
  ASSERT_TRUE(record_connection(format::Uuid::new_v4(), c.paths));
  auto removed = uninstall(c.paths);
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, std::nullopt);
  EXPECT_EQ(status(c.paths, std::nullopt).describe(), "missing cli=missing skill=missing server=missing claude=found");
  // With the tool and its bundle gone the bin folder is empty and goes too; the second half shows
  // it staying when something else lives there.
  EXPECT_FALSE(fs::exists(c.paths.engine_home / "bin"));
  EXPECT_FALSE(fs::exists(c.paths.connection_record()));

  ASSERT_TRUE(install(c.paths, std::nullopt, false));
  write_file(c.paths.skill_target() / "SKILL.md", "# mine\n");
  // Another tool in bin may need the shared bundle, so only nimbrello itself may disappear from
  // the list below.
  write_file(c.paths.engine_home / "bin" / "sv-engine", "other tool", 0755);
  removed = uninstall(c.paths);
  ASSERT_TRUE(removed);
  // Leaving a changed skill in place is a success that carries its state, not a failure.
  EXPECT_EQ(*removed, SkillState::Changed);
  EXPECT_EQ(read_text(c.paths.skill_target() / "SKILL.md"), "# mine\n");
  EXPECT_EQ(names_in(c.paths.engine_home / "bin"), (std::vector<std::string>{"Engine_Speech.bundle", "sv-engine"}));
  EXPECT_TRUE(c.calls().ends_with("mcp remove --scope user nimbrello\n"));
}

}  // namespace
}  // namespace corvelin::app::agent_access::claude_code
