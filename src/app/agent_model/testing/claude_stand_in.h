#pragma once
// For tests: a stand-in for the person's `claude` program, a POSIX sh script written into a scratch folder. It
// records its arguments, working folder, environment and process id into that folder, answers "auth status"
// with the scenario's shell lines, prints an "init" line unless told not to, and for the n-th input line runs
// the scenario's n-th turn (shell lines, usually `lines` of stream-JSON). Shell lines in `before` run first:
// traps, error output, an early exit. A trapped signal that cuts a read short does not end the input loop
// when the trap touches "$D/again".

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_model/testing/scratch.h"

namespace corvelin::app::agent::testing {

// Shell lines that print the lines as they are.
inline std::string lines(const std::vector<std::string>& printed) {
  std::string out = "cat <<'STAND_IN_END'\n";
  for (const std::string& line : printed) out += line + "\n";
  return out + "STAND_IN_END\n";
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ClaudeStandIn {
  std::string auth = R"(echo '{"loggedIn":true,"authMethod":"claude.ai"}')";
  std::string before;
  bool init = true;
  std::vector<std::string> turns;

  // Writes the program "claude" and its turns into the folder, which it also records into.
  std::filesystem::path write(const std::filesystem::path& folder) const {
    for (std::size_t n = 0; n < turns.size(); ++n) write_file(folder / ("turn-" + std::to_string(n + 1)), turns[n]);
    std::string body = "D='" + folder.string() + "'\n";
    body += "if [ \"$1\" = auth ]; then\n" + auth + "\nexit 0\nfi\n";
    body += ": > \"$D/argv\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$D/argv\"; done\n";
    body += "pwd > \"$D/cwd\"\nenv > \"$D/env\"\necho $$ > \"$D/pid\"\n";
    body += before + "\n";
    if (init)
      body += R"(echo '{"type":"system","subtype":"init","session_id":"s1","model":"stand-in"}')"
              "\n";
    body +=
        "n=0\n"
        "while :; do\n"
        "  if IFS= read -r line; then\n"
        "    n=$((n+1)); printf '%s\\n' \"$line\" >> \"$D/input\"\n"
        "    if [ -f \"$D/turn-$n\" ]; then . \"$D/turn-$n\"; fi\n"
        "  elif [ -f \"$D/again\" ]; then rm -f \"$D/again\"\n"
        "  else break\n"
        "  fi\n"
        "done\n";
    return write_script(folder / "claude", body);
  }
};

}  // namespace corvelin::app::agent::testing
