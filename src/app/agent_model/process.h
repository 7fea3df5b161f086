#pragma once
// The agent drivers' dealings with outside processes beside the long-running agent itself: running a short
// command (the sign-in status check) within a time limit, keeping the end of a running agent's error output
// to show when it stops, and opening a terminal on the agent's sign-in, which needs one.
//
// Every child gets close-on-exec pipes, starts a process group of its own and is always reaped; one that runs
// past its limit is killed with everything it started.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_model/environment.h"
#include "core/files/file_descriptor.h"
#include "core/result.h"
#include "media/io/ffmpeg/child_process.h"

namespace corvelin::app::agent::process {

// A command ready to run.
struct Command {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::optional<Environment> environment;       // none: this process's
  std::optional<std::filesystem::path> folder;  // where it starts; none: this process's working folder
};

// What a command that finished in time gave.
struct CommandResult {
  std::string output;                // its standard output; empty when that is not UTF-8
  std::string error;                 // its standard error, the same
  std::optional<std::int32_t> code;  // the exit status when it ended normally

  friend bool operator==(const CommandResult&, const CommandResult&) = default;
};

// The drivers' limit for a status command.
inline constexpr std::chrono::milliseconds kStatusLimit{15'000};
// How much of each output stream `ask` keeps; a command that writes more has the rest dropped.
inline constexpr std::size_t kMostOutput = 16 << 20;

// Runs the command with no input and collects both outputs. None when it cannot start or has not ended, its
// outputs closed, by the limit (it is then killed with its whole process group).
std::optional<CommandResult> ask(const Command& command, std::chrono::milliseconds limit);

// The end of a running agent's error output, shared between the keeper thread and the driver.
class KeptErrors {
 public:
  static constexpr std::size_t kKept = 2000;

  // Adds the line and a line feed, then drops text from the front so that at most the last kKept bytes remain,
  // cut at a character boundary. Bytes that are not UTF-8 are replaced.
  void add_line(std::string_view line);
  std::string text() const;

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// Starts a thread that reads the stream line by line into `kept` until the stream ends, then closes it.
void keep_stderr(FileDescriptor stream, std::shared_ptr<KeptErrors> kept);

// A terminal program that runs the script whose path follows its arguments.
struct Terminal {
  std::filesystem::path program;
  std::vector<std::string> arguments;
};

// The terminals this system can open, in the order tried: x-terminal-emulator, then $TERMINAL, each with "-e",
// found through the environment's PATH and the usual folders; those not found are left out.
std::vector<Terminal> terminals(const Environment& environment);

// The sign-in script's text: "#!/bin/sh", then exec of the program (single-quoted) with the arguments.
std::string sign_in_script(const std::filesystem::path& program, std::string_view arguments);

// Writes "sign-in.command" (mode 0755) into the folder, which is made when missing, and starts the first of the
// terminals that starts on it, without waiting for it. The failure is the system's error text, or
// "No terminal program was found: run {} in a terminal." when there is no terminal.
Result<void, std::string> open_terminal_on(const std::filesystem::path& program, const std::filesystem::path& folder,
                                           std::string_view arguments, const std::vector<Terminal>& terminals);

// Reads the descriptors to their ends, giving each piece read to `take` with the descriptor's place, until every
// one has ended or the deadline has passed; false when time ran out first.
bool read_until(std::span<const int> descriptors, std::chrono::steady_clock::time_point deadline,
                const std::function<void(std::size_t, std::string_view)>& take);
// The child's wait status once it has ended by the deadline; past it the child's whole group is killed and
// reaped, and none.
std::optional<int> wait_until(av::ChildProcess& child, std::chrono::steady_clock::time_point deadline);

}  // namespace corvelin::app::agent::process
