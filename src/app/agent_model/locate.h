#pragma once
// Finding a coding agent's command-line program the way the person's own shell would. An application started
// from the desktop does not get the PATH of the person's terminal, so the search asks the login shell for its
// PATH, adds the application's own PATH and the usual install folders, and searches them in order; the same
// folders, joined, become the PATH of the agent's child processes. Also where the product's own command-line
// tool is, which the agents get as their tool server.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_model/environment.h"

namespace corvelin::app::agent {

struct Found {
  std::string program;  // the program's full path
  std::string path;     // the search folders joined with ":", the PATH for the agent's child processes

  friend bool operator==(const Found&, const Found&) = default;
};

// One per driver, made once. Every lookup reads the environment snapshot it was made with, never the live
// environment. Safe to use from several threads: only the cache is shared, under its lock.
class Finder {
 public:
  static constexpr std::chrono::milliseconds kShellLimit{15'000};

  // `home` is the home folder (the driver gives HOME, or "/"), `program` the file name ("claude"), `variable` the
  // variable whose path wins over the search ("CORVELIN_CLAUDE").
  Finder(std::string home, std::string program, std::string variable, Environment environment,
         std::chrono::milliseconds shell_limit = kShellLimit);

  // The program, reusing the last result while its file is still there; otherwise a new search, which asks
  // the login shell and may block up to the shell limit. The result (also none) replaces the cache.
  std::optional<Found> locate() const;
  // The last result, if any.
  std::optional<Found> found() const;
  // The PATH for an agent child process: the last result's, else the snapshot's PATH, else empty.
  std::string run_path() const;

  const std::string& home() const { return home_; }
  const std::string& program() const { return program_; }
  const std::string& variable() const { return variable_; }
  const Environment& environment() const { return environment_; }

 private:
  std::string home_;
  std::string program_;
  std::string variable_;
  Environment environment_;
  std::chrono::milliseconds shell_limit_;
  mutable std::mutex mutex_;
  mutable std::optional<Found> found_;
};

namespace locate {

// The folders to search, each once at its first place: the login shell's PATH, the snapshot's PATH (or "Path"),
// then the usual folders. Empty parts are skipped.
std::vector<std::filesystem::path> search_path(const std::optional<std::string>& shell_path,
                                               const Environment& environment, const std::filesystem::path& home);

// Where agents are usually installed, in the order they are searched.
std::vector<std::filesystem::path> usual_folders(const std::filesystem::path& home);

// The first folder's program of that name, or the real program behind it when it is a launcher script.
std::optional<std::filesystem::path> find_program(const std::vector<std::filesystem::path>& folders,
                                                  std::string_view program);

// A regular file (links followed) with at least one execute permission bit.
bool is_program(const std::filesystem::path& path);

// The real program beside a claude.cmd or claude.bat launcher (node_modules/@anthropic-ai/claude-code/bin/
// claude.exe), when there is one.
std::optional<std::filesystem::path> real_exe_behind_shim(const std::filesystem::path& path);

// The folders joined with ":", bytes that are not UTF-8 replaced.
std::string join_path(const std::vector<std::filesystem::path>& folders);

// The PATH the person's interactive login shell sets up, between two markers it prints. The shell is the
// snapshot's SHELL, else the account's, else /bin/sh; one that runs past the limit is killed with its group.
std::optional<std::string> login_shell_path(const Environment& environment, std::chrono::milliseconds limit);

// The product's command-line tool: CORVELIN_CLI when set and not empty (taken as it is), else "nimbrello" then
// "corvelin", each first in the "Helpers" folder beside the executable's folder, then in the executable's own
// folder, whichever is a program.
std::optional<std::string> corvelin_cli(const Environment& environment);
// The same beside the given executable (none: its path can't be had).
std::optional<std::string> corvelin_cli(const Environment& environment,
                                        const std::optional<std::filesystem::path>& executable);

}  // namespace locate

}  // namespace corvelin::app::agent
