#pragma once
// For tests: a home folder, a shared engine folder and an app folder (its command-line tool, an engine bundle
// and the skill) inside a scratch folder, and a stand-in claude: a POSIX sh program that appends its
// arguments to home/claude-calls.log and, for "mcp add", writes the entry into home/.claude.json as Claude
// Code does. A file home/claude-fail makes it print 1,000 characters and exit 1; home/claude-hang makes it
// sleep.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/agent_access_model/claude_code_paths.h"
#include "app/agent_model/testing/scratch.h"

namespace corvelin::app::agent_access::testing {

inline constexpr std::string_view kFakeClaude = R"(printf '%s\n' "$*" >> "$HOME/claude-calls.log"
if [ -f "$HOME/claude-hang" ]; then exec sleep 600; fi
if [ -f "$HOME/claude-fail" ]; then
  i=0
  while [ $i -lt 100 ]; do printf '%09d ' $i; i=$((i+1)); done
  exit 1
fi
[ "$1" = mcp ] || exit 2
if [ "$2" = remove ]; then printf '{"mcpServers":{}}' > "$HOME/.claude.json"; exit 0; fi
[ "$2" = add ] || exit 2
shift 5
env=""
while [ "$1" = -e ]; do
  name=${2%%=*}; value=${2#*=}
  [ -n "$env" ] && env="$env,"
  env="$env\"$name\":\"$value\""
  shift 2
done
[ "$1" = -- ] && shift
command=$1; shift
args=""
for a in "$@"; do [ -n "$args" ] && args="$args,"; args="$args\"$a\""; done
printf '{"numStartups":3,"mcpServers":{"nimbrello":{"type":"stdio","command":"%s","args":[%s],"env":{%s}}}}' \
  "$command" "$args" "$env" > "$HOME/.claude.json"
echo "Added stdio MCP server nimbrello"
)";

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Everything a set-up touches, in one scratch folder.
struct ClaudeSetup {
  agent::testing::ScratchFolder scratch;
  claude_code::Paths paths;

  ClaudeSetup() {
    paths.home = scratch / "home";
    paths.engine_home = scratch / "engine";
    paths.bundle_folder = scratch / "app";
    paths.cli_source = paths.bundle_folder / "nimbrello";
    paths.skill_source = paths.bundle_folder / "nimbrello-edit";
    std::filesystem::create_directories(paths.home);
    agent::testing::write_file(paths.cli_source, "#!/bin/sh\necho tool 1\n", 0755);
    agent::testing::write_file(paths.bundle_folder / "Engine_Speech.bundle" / "model.bin", "weights");
    agent::testing::write_file(paths.bundle_folder / "Engine_SpeechTests.bundle" / "t.bin", "tests");
    agent::testing::write_file(paths.skill_source / "SKILL.md", "# Edit scripts\n");
    agent::testing::write_file(paths.skill_source / "reference" / "tools.md", "list, read, create, update\n");
    paths.claude = agent::testing::write_script(scratch / "bin" / "claude", kFakeClaude);
  }

  std::string calls() const { return read_text(paths.home / "claude-calls.log"); }
  std::string config() const { return read_text(paths.claude_config()); }
};

}  // namespace corvelin::app::agent_access::testing
