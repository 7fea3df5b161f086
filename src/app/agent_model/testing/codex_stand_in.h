#pragma once
// For tests: a stand-in for the person's `codex` program, a POSIX sh script written into a scratch folder.
// "login status" runs the scenario's `status` shell lines. "app-server" records its arguments, working folder,
// environment and process id into the folder, runs `before`, then reads its input one line at a time, keeping
// every line in "$D/input", and after the n-th line runs the scenario's shell lines for n (usually `lines` of
// replies: the stream numbers its requests from 1, so the replies can be written in advance). At the end of its
// input it runs `after`.

#include <filesystem>
#include <map>
#include <string>

#include "app/agent_model/testing/claude_stand_in.h"
#include "app/agent_model/testing/scratch.h"

namespace corvelin::app::agent::testing {

struct CodexStandIn {
  std::string status = "echo 'Logged in using ChatGPT'";
  std::string before;
  // Input line 1 is "initialize", 2 "initialized", 3 "config/read", 4 the thread's start, 5 the first turn.
  std::map<int, std::string> replies = {
      {1, lines({R"({"id":1,"result":{"userAgent":"stand-in"}})"})},
      {3, lines({R"({"id":2,"result":{"config":{"mcp_servers":{"theirs":{}}}}})"})},
      {4, lines({R"({"id":3,"result":{"thread":{"id":"th1"},"model":"stand-in"}})"})},
  };
  std::string after = "exit 0";

  std::filesystem::path write(const std::filesystem::path& folder) const {
    for (const auto& [n, shell] : replies) write_file(folder / ("reply-" + std::to_string(n)), shell);
    std::string body = "D='" + folder.string() + "'\n";
    body +=
        "if [ \"$1\" = login ]; then\n"
        "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$D/status-argv\"; done\nenv > \"$D/status-env\"\n" +
        status + "\nexit 0\nfi\n";
    body += ": > \"$D/argv\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$D/argv\"; done\n";
    body += "pwd > \"$D/cwd\"\nenv > \"$D/env\"\necho $$ > \"$D/pid\"\n";
    body += before + "\n";
    body +=
        "n=0\n"
        "while IFS= read -r line; do\n"
        "  n=$((n+1)); printf '%s\\n' \"$line\" >> \"$D/input\"\n"
        "  if [ -f \"$D/reply-$n\" ]; then . \"$D/reply-$n\"; fi\n"
        "done\n";
    body += after + "\n";
    return write_script(folder / "codex", body);
  }
};

}  // namespace corvelin::app::agent::testing
