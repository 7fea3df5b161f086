#pragma once
// Installing and removing the Claude Code set-up, and running claude's own "mcp" commands. Whatever replaces
// something is first copied into a staging folder beside it and then renamed into place; a skill the person
// changed, or one that is not ours, is overwritten only when they chose Replace, and then kept aside first.
// Everything here blocks (copies, and up to two claude runs of at most 30 s each): callers run it off the UI
// thread, one at a time.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/agent_access_model/claude_code_paths.h"
#include "core/result.h"

namespace corvelin::app::agent_access::claude_code {

inline constexpr std::chrono::milliseconds kRunLimit{30'000};
// How much of a refusing claude's output the message keeps, in characters.
inline constexpr std::size_t kRefusalTail = 400;

struct Failure {
  enum class Kind { NotInstalled, NoCommandLine, NoSkill, SkillChanged, SkillForeign, ServerRefused, TimedOut, Io };
  Kind kind = Kind::Io;
  std::string detail;  // the skill folder's path, claude's output or the error's text

  // The words shown to the person.
  std::string message() const;

  friend bool operator==(const Failure&, const Failure&) = default;
};

Failure io(std::string text);

Result<void, Failure> install(const Paths& paths, const std::optional<std::filesystem::path>& connection_file,
                              bool replace);
Result<void, Failure> install_cli(const Paths& paths);
Result<void, Failure> install_skill(const Paths& paths, SkillState before);
Result<void, Failure> copy_tree(const std::filesystem::path& from, const std::filesystem::path& to);
// The state of a skill left in place (Changed or Foreign), or none when it was removed or missing.
Result<std::optional<SkillState>, Failure> uninstall(const Paths& paths);

// Runs the program in the home folder with no input and its output and errors in one private temporary file;
// the trimmed output, or ServerRefused with its last 400 characters, or TimedOut once it ran past the limit
// (it is then killed with everything it started).
Result<std::string, Failure> run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& home, std::chrono::milliseconds limit = kRunLimit);

}  // namespace corvelin::app::agent_access::claude_code
