/*
 * Checks the Claude Code set-up functions mostly against real files in scratch folders, so
 * listing, links, permission bits and contents all come from the file system. Functions that take
 * bytes or strings are instead given literals, which makes malformed input cheap to list. Several
 * tests are sequences in which each write builds on the state the last one left, so their steps
 * can't be reordered freely. Tests that depend on the environment override it with ScopedVariable
 * objects declared before the call under test.
 */
#include "app/agent_access_model/claude_code_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/agent_access_model/testing/claude_setup.h"
#include "app/agent_model/testing/scratch.h"
#include "record/session/testing/scoped_env.h"

namespace corvelin::app::agent_access::claude_code {
namespace {

namespace fs = std::filesystem;
using agent::testing::ScratchFolder;
using agent::testing::write_file;
using testing::ClaudeSetup;

using ScopedVariable = record::session::ScopedEnv;

// Folds both outcomes into one string so a single comparison covers a digest or an error text. The
// prefix can't be confused with a digest, which holds hexadecimal digits only.
std::string hash_of(const fs::path& folder) {
  auto hash = skill_hash(folder);
  return hash ? *hash : "error: " + hash.error();
}

TEST(ClaudeCodeSkillHash, DependsOnNamesAndContentsOnly) {
  ScratchFolder s;
  const fs::path a = s / "a", b = s / "b";
  write_file(a / "SKILL.md", "one");
  write_file(a / "docs" / "x.md", "two");
  write_file(b / "docs" / "x.md", "two");  // the other order
  write_file(b / "SKILL.md", "one");
  // Only b gets these ignored files, at the top and one level down, so equal hashes show that the
  // names are skipped in subfolders too.
  write_file(b / ".DS_Store", "finder");
  write_file(b / "docs" / ".DS_Store", "finder");
  write_file(b / "docs" / ".nimbrello-install.json", "{}");
  const std::string hash = hash_of(a);
  // The length also rules out an error text: "error: no files in the skill", for example, has 28
  // characters.
  EXPECT_EQ(hash.size(), 64u) << hash;
  EXPECT_EQ(hash_of(b), hash);

  // The bytes stay the same and only the name changes, so a hash of contents alone would fail
  // here.
  fs::rename(b / "docs" / "x.md", b / "docs" / "y.md");
  EXPECT_NE(hash_of(b), hash);

  // A folder with nothing but ignored files counts as empty and gives an error, not the hash of an
  // empty list.
  write_file(s / "only" / ".DS_Store", "finder");
  EXPECT_EQ(hash_of(s / "only"), "error: no files in the skill");
  write_file(s / "only" / "SKILL.md", "one");
  fs::remove(s / "only" / ".DS_Store");
  const std::string without = hash_of(s / "only");
  write_file(s / "only" / ".DS_Store", "finder");
  EXPECT_EQ(hash_of(s / "only"), without);
}

TEST(ClaudeCodeSkillHash, FollowsLinksButStopsAtALoopAndReportsUnreadableFiles) {
  ScratchFolder s;
  write_file(s / "shared" / "notes.md", "shared");
  write_file(s / "skill" / "SKILL.md", "one");
  // The linked folder must hash as if its files sat under the link's own name, which is how the
  // copy below is laid out with real folders.
  fs::create_directory_symlink(s / "shared", s / "skill" / "linked");
  write_file(s / "copy" / "SKILL.md", "one");
  write_file(s / "copy" / "linked" / "notes.md", "shared");
  EXPECT_EQ(hash_of(s / "skill"), hash_of(s / "copy"));

  // This link points at its own parent, so a walk that follows it enters the same folder again and
  // again.
  fs::create_directory_symlink(s / "skill", s / "skill" / "linked-back");
  EXPECT_EQ(hash_of(s / "skill"), "error: The skill folder holds a link loop.");
  // The loop has to go first: its error also starts with "error: " and could satisfy the
  // unreadable-file check below.
  fs::remove(s / "skill" / "linked-back");

  write_file(s / "skill" / "secret.md", "x", 0000);
  // Root reads files whatever their mode, so the expectation holds only for other users.
  if (::geteuid() != 0) {
    EXPECT_TRUE(hash_of(s / "skill").starts_with("error: ")) << hash_of(s / "skill");
  }
}

TEST(ClaudeCodeManifest, IsWrittenByTheTemplateAndReadBackOnlyWithAHash) {
  // A fixed hash and time make the whole text predictable, so it can be compared byte for byte,
  // with its indentation, key order and final newline.
  const std::string text = manifest(std::string(64, 'a'), "/opt/app/nimbrello-edit", "2026-01-02T03:04:05Z");
  EXPECT_EQ(
      text,
      "{\n"
      "  \"name\": \"nimbrello-edit\",\n"
      "  \"hash\": \"sha256:" +
          std::string(64, 'a') +
          "\",\n"
          "  \"engine\": \"nimbrello 0.1.0\",\n"
          "  \"source\": \"/opt/app/nimbrello-edit\",\n"
          "  \"installedAt\": \"2026-01-02T03:04:05Z\",\n"
          "  \"note\": \"Written by Nimbrello (Settings > Integrations). If you edit this skill, the next install "
          "leaves it alone (or keeps it aside with Replace).\"\n"
          "}\n");
  // Writing adds the "sha256:" prefix and reading strips it, so the bare digits come back.
  EXPECT_EQ(recorded_hash_of(text), std::string(64, 'a'));
  // In order: nothing after the prefix, another algorithm's prefix, an array at the top, a number
  // as the hash, malformed text and empty input.
  for (const std::string_view bad :
       {R"({"hash":"sha256:"})", R"({"hash":"md5:abc"})", R"(["sha256:abc"])", R"({"hash":7})", "not json", ""}) {
    EXPECT_EQ(recorded_hash_of(bad), std::nullopt) << bad;
  }
  // The reader checks the prefix and that something follows it, not the length or the digits.
  EXPECT_EQ(recorded_hash_of(R"({"hash":"sha256:x"})"), "x");
}

TEST(ClaudeCodeConnectionRecord, NamesAUuidInLowerCaseOrNothing) {
  ClaudeSetup c;
  const auto id = format::Uuid::parse("0A1B2C3D-0000-4000-8000-00000000000F");
  ASSERT_TRUE(id);
  ASSERT_TRUE(record_connection(id, c.paths));
  // The file keeps the id's upper-case text; lower case is applied on reading, as the next check
  // shows.
  EXPECT_EQ(testing::read_text(c.paths.connection_record()),
            R"({"connection":"0A1B2C3D-0000-4000-8000-00000000000F"})");
  EXPECT_EQ(recorded_connection(c.paths), "0a1b2c3d-0000-4000-8000-00000000000f");
  ASSERT_TRUE(record_connection(std::nullopt, c.paths));
  EXPECT_FALSE(fs::exists(c.paths.connection_record()));
  EXPECT_EQ(recorded_connection(c.paths), std::nullopt);
  // Besides a wrong type and a wrong top level, this covers an id whose digits run together
  // without hyphens.
  for (const std::string_view bad : {R"({"connection":"not-a-uuid"})", R"({"connection":12})",
                                     R"({"connection":"0a1b2c3d00000400080000000000000000f"})", "[]", "{"}) {
    EXPECT_EQ(recorded_connection_of(bad), std::nullopt) << bad;
  }
}

TEST(ClaudeCodeServerState, ReadsTheEntryAndComparesArgumentsAndStringEnvironment) {
  const std::string tool = "/e/bin/nimbrello";
  const std::vector<std::string> with = {"mcp", "--connection", "/g/A.json"};
  const EnvPairs env = {{"CORVELIN_ONNXRUNTIME_LIBRARY", "/o.so"}};
  using K = ServerState::Kind;
  struct Case {
    std::string config;
    std::vector<std::string> args;
    EnvPairs env;
    ServerState expected;
  };
  // The first case is current although N is a number, because environment values that aren't
  // strings are skipped; a 3 among the arguments is skipped likewise. A missing argument or an
  // extra string variable makes the entry Other. An entry without a command is Other with empty
  // text, while an entry that is an array counts as Missing, which is what {} stands for. The
  // 100,000 open brackets check that very deep nesting ends as Missing too.
  const std::vector<Case> cases = {
      {R"({"mcpServers":{"nimbrello":{"command":"/e/bin/nimbrello","args":["mcp","--connection","/g/A.json"],)"
       R"("env":{"CORVELIN_ONNXRUNTIME_LIBRARY":"/o.so","N":5}}}})",
       with,
       env,
       {K::Current, {}}},
      {R"({"mcpServers":{"nimbrello":{"command":"/e/bin/nimbrello","args":["mcp"]}}})", with, {}, {K::Other, tool}},
      {R"({"mcpServers":{"nimbrello":{"command":"/e/bin/nimbrello","args":["mcp",3]}}})",
       {"mcp"},
       {},
       {K::Current, {}}},
      {R"({"mcpServers":{"nimbrello":{"command":"/e/bin/nimbrello","args":["mcp"],"env":{"X":"1"}}}})",
       {"mcp"},
       {},
       {K::Other, tool}},
      {R"({"mcpServers":{"nimbrello":{"command":"/old/nimbrello","args":["mcp"]}}})",
       {"mcp"},
       {},
       {K::Other, "/old/nimbrello"}},
      {R"({"mcpServers":{"nimbrello":{"args":["mcp"]}}})", {"mcp"}, {}, {K::Other, ""}},
      {R"({"mcpServers":{"nimbrello":[]}})", {"mcp"}, {}, {}},
      {R"({"mcpServers":[]})", {"mcp"}, {}, {}},
      {R"({"mcpServers":{"other":{}}})", {"mcp"}, {}, {}},
      {"[1,2]", {"mcp"}, {}, {}},
      {"not json at all", {"mcp"}, {}, {}},
      {std::string(100'000, '['), {"mcp"}, {}, {}},
  };
  for (const Case& c : cases) {
    // The cut keeps a failure message short for the 100,000-byte case.
    EXPECT_EQ(server_state_of(c.config, tool, c.args, c.env), c.expected) << c.config.substr(0, 120);
  }
}

TEST(ClaudeCodeStatus, JudgesEachPartOnItsOwn) {
  ClaudeSetup c;
  EXPECT_EQ(status(c.paths, std::nullopt).describe(), "missing cli=missing skill=missing server=missing claude=found");
  // Losing the claude program changes only the last word; the summary and the other parts stay as
  // they were.
  c.paths.claude.reset();
  EXPECT_EQ(status(c.paths, std::nullopt).describe(),
            "missing cli=missing skill=missing server=missing claude=missing");

  // The tool: a copy of the shipped one is current, another file outdated.
  write_file(c.paths.installed_cli(), "#!/bin/sh\necho tool 1\n", 0755);
  EXPECT_EQ(cli_state(c.paths), CliState::Current);
  // Both scripts have the same length, so a comparison by size alone would call this one current.
  write_file(c.paths.installed_cli(), "#!/bin/sh\necho tool 0\n", 0755);
  EXPECT_EQ(cli_state(c.paths), CliState::Outdated);

  // The skill: foreign without a manifest, current with ours, changed once edited, outdated once shipped anew.
  const fs::path target = c.paths.skill_target();
  write_file(target / "SKILL.md", "# Edit scripts\n");
  write_file(target / "reference" / "tools.md", "list, read, create, update\n");
  EXPECT_EQ(skill_state(c.paths), SkillState::Foreign);
  // A manifest with an empty hash records nothing, so the folder is still treated as not ours.
  write_file(target / ".nimbrello-install.json", R"({"hash":"sha256:"})");
  EXPECT_EQ(skill_state(c.paths), SkillState::Foreign);
  // The target's files already equal the shipped ones, so recording the shipped hash makes
  // installed, recorded and shipped hashes agree.
  write_file(target / ".nimbrello-install.json",
             manifest(*skill_hash(c.paths.skill_source), c.paths.skill_source, "t"));
  EXPECT_EQ(skill_state(c.paths), SkillState::Current);
  // The installed files still match the recorded hash and only the shipped hash moves, which means
  // outdated and not edited.
  write_file(c.paths.skill_source / "SKILL.md", "# Edit scripts, newer\n");
  EXPECT_EQ(skill_state(c.paths), SkillState::Outdated);
  // Now the installed files differ from the recorded hash as well. Changed wins over Outdated, so
  // a person's edit is reported even when a newer skill is shipped.
  write_file(target / "SKILL.md", "# mine\n");
  EXPECT_EQ(skill_state(c.paths), SkillState::Changed);

  // The server entry names the connection file only while a grant is live.
  write_file(c.paths.claude_config(),
             fmt::format(R"({{"mcpServers":{{"nimbrello":{{"command":"{}","args":["mcp"]}}}}}})",
                         path_text(c.paths.installed_cli())));
  EXPECT_EQ(status(c.paths, std::nullopt).server.kind, ServerState::Kind::Current);
  EXPECT_EQ(status(c.paths, c.scratch / "g.json").server,
            (ServerState{ServerState::Kind::Other, path_text(c.paths.installed_cli())}));
  EXPECT_EQ(status(c.paths, std::nullopt).describe(),
            "out-of-date cli=outdated skill=changed server=current claude=missing");
}

TEST(ClaudeCodeFindClaude, SearchesTheVariablesThePathAndTheUsualFolders) {
  // Unset variables and an empty PATH add no candidates, leaving the four usual folders.
  EXPECT_EQ(claude_candidates("/h", std::nullopt, std::nullopt, std::string()),
            (std::vector<fs::path>{"/h/.local/bin/claude", "/h/.claude/local/claude", "/opt/homebrew/bin/claude",
                                   "/usr/local/bin/claude"}));
  // Six is two variables plus four usual folders: one invalid byte drops the whole PATH, including
  // its valid /p entry.
  EXPECT_EQ(claude_candidates("", "/a/claude", "/b/claude", std::string("/p::/q\xff")).size(), 6u);  // not UTF-8
  // The empty entry between the colons is skipped, not read as the current folder, and an empty
  // home makes its two candidates relative.
  EXPECT_EQ(claude_candidates("", "/a/claude", "/b/claude", std::string("/p::/q")),
            (std::vector<fs::path>{"/a/claude", "/b/claude", "/p/claude", "/q/claude", ".local/bin/claude",
                                   ".claude/local/claude", "/opt/homebrew/bin/claude", "/usr/local/bin/claude"}));

  ScratchFolder s;
  write_file(s / "one" / "claude", "#!/bin/sh\n", 0644);
  agent::testing::write_script(s / "two" / "claude", "exit 0");
  const std::string path = (s / "one").string() + ":" + (s / "two").string();
  ScopedVariable corvelin("CORVELIN_CLAUDE", (s / "one" / "claude").c_str());  // not executable: passed over
  ScopedVariable bin("CLAUDE_BIN", nullptr);
  ScopedVariable search("PATH", path.c_str());
  // PATH comes before the usual folders, so a claude installed on the test machine can't be found
  // first.
  EXPECT_EQ(find_claude(s / "home"), s / "two" / "claude");
}

TEST(ClaudeCodePaths, CurrentTakesTheVariablesAndAnEmptyHomeMakesRelativePaths) {
  ScratchFolder s;
  {
    ScopedVariable home("HOME", (s / "h").c_str());
    // Cleared because an absolute value from the machine would replace the folder under HOME that
    // is expected below.
    ScopedVariable data("XDG_DATA_HOME", nullptr);
    ScopedVariable engine("CORVELIN_ENGINE_HOME", nullptr);
    ScopedVariable skill("CORVELIN_SKILL_SOURCE", (s / "skill").c_str());
    const Paths p = Paths::current();
    EXPECT_EQ(p.home, s / "h");
    EXPECT_EQ(p.engine_home, s / "h" / ".local/share/Scrivala/Engine");
    EXPECT_EQ(p.skill_source, s / "skill");
    EXPECT_EQ(p.installed_cli(), s / "h" / ".local/share/Scrivala/Engine/bin/nimbrello");
    // Only the name is compared, since the tool's folder depends on where the test program runs.
    EXPECT_EQ(p.cli_source.filename(), "nimbrello");
  }
  {
    ScopedVariable home("HOME", nullptr);
    ScopedVariable data("XDG_DATA_HOME", (s / "data").c_str());
    ScopedVariable engine("CORVELIN_ENGINE_HOME", nullptr);
    const Paths p = Paths::current();
    EXPECT_EQ(p.home, fs::path());
    EXPECT_EQ(p.skill_target(), ".claude/skills/nimbrello-edit");
    EXPECT_EQ(p.claude_config(), ".claude.json");
    // An absolute data folder doesn't need a home, so this path stays absolute while the ones
    // above turn relative.
    EXPECT_EQ(p.engine_home, s / "data" / "Scrivala/Engine");
  }
}

TEST(ClaudeCodePaths, SmallPieces) {
  // A bundle needs the "Engine_" prefix and the ".bundle" ending, and one ending in "Tests.bundle"
  // is refused. Nothing has to stand between prefix and ending.
  for (const auto& [name, bundle] : std::vector<std::pair<std::string, bool>>{{"Engine_Speech.bundle", true},
                                                                              {"Engine_SpeechTests.bundle", false},
                                                                              {"Engine_.bundle", true},
                                                                              {"Speech.bundle", false},
                                                                              {"Engine_Speech", false}}) {
    EXPECT_EQ(is_engine_bundle(fs::path("/x") / name), bundle) << name;
  }
  EXPECT_EQ(server_arguments(std::nullopt), std::vector<std::string>{"mcp"});
  EXPECT_EQ(server_arguments(fs::path("/g/A.json")), (std::vector<std::string>{"mcp", "--connection", "/g/A.json"}));
  Paths p;
  EXPECT_TRUE(server_env(p).empty());
  p.onnx_runtime = "/lib/libonnxruntime.so";
  EXPECT_EQ(server_env(p), (EnvPairs{{"CORVELIN_ONNXRUNTIME_LIBRARY", "/lib/libonnxruntime.so"}}));
  // The invalid byte becomes U+FFFD, which is EF BF BD in UTF-8. The literals are split before "b"
  // because it would otherwise be read as another digit of the hexadecimal escape.
  EXPECT_EQ(path_text(fs::path("/a/\xff"
                               "b")),
            "/a/\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace corvelin::app::agent_access::claude_code
