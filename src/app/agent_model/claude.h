#pragma once
// The Claude Code driver: the person's own `claude` program, asked whether they are signed in and started in
// stream-JSON mode inside the project folder. The child gets the product's command-line tool as its only MCP
// server (from a file written beside the chat), a standing note, the tools that may run without asking, and
// the product's prompt tool as the one it asks for permission, so permission prompts reach the chat through the
// prompt desk rather than the output stream. A reader thread turns every output line into driver events; Stop
// interrupts the child and escalates to SIGTERM and then SIGKILL of its process group when it does not listen.

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/agent_model/channel.h"
#include "app/agent_model/driver.h"
#include "app/agent_model/environment.h"
#include "app/agent_model/locate.h"
#include "app/agent_model/process.h"
#include "core/files/file_descriptor.h"
#include "core/json/json.h"
#include "media/io/ffmpeg/child_process.h"

namespace corvelin::app::agent::claude {

// Variables that would make a child take itself for part of another agent's session (the one this program
// may itself run under); they never reach an agent child, for the sign-in check or a run.
inline constexpr std::array<std::string_view, 36> SESSION_VARIABLES = {
    "CLAUDECODE",
    "CLAUDE_CODE_ENTRYPOINT",
    "CLAUDE_CODE_CHILD_SESSION",
    "CLAUDE_CODE_SESSION_ID",
    "CLAUDE_CODE_HOST_SESSION_ID",
    "CLAUDE_CODE_SESSION_ATTENDED",
    "CLAUDE_CODE_EXECPATH",
    "CLAUDE_CODE_SSE_PORT",
    "CLAUDE_CODE_BRIDGE_SESSION_ID",
    "CLAUDE_CODE_REMOTE_SESSION_ID",
    "CLAUDE_CODE_MESSAGING_SOCKET",
    "CLAUDE_CODE_MESSAGING_TOKEN",
    "CLAUDE_CODE_DESKTOP_APP_VERSION",
    "CLAUDE_CODE_SDK_HAS_HOST_AUTH_REFRESH",
    "CLAUDE_CODE_STARTUP_FAILURE_RESULTS",
    "CLAUDE_CODE_EMIT_STARTUP_TIMING",
    "CLAUDE_CODE_EMIT_TOOL_USE_SUMMARIES",
    "CLAUDE_CODE_ORGANIZATION_UUID",
    "CLAUDE_CODE_ACCOUNT_UUID",
    "CLAUDE_CODE_OAUTH_SCOPES",
    "CLAUDE_CODE_SIMPLE",
    "CLAUDE_CODE_SAFE_MODE",
    "CLAUDE_AGENT_SDK_VERSION",
    "CLAUDE_AGENT_SDK_MCP_NO_PREFIX",
    "CLAUDE_PID",
    "CLAUDE_EFFORT",
    "CLAUDE_JOB_DIR",
    "CODEX_SANDBOX",
    "CODEX_SANDBOX_NETWORK_DISABLED",
    "CODEX_THREAD_ID",
    "CODEX_SESSION_ID",
    "CODEX_TOOL_CALL_ID",
    "CODEX_CI",
    "CODEX_INTERNAL_ORIGINATOR_OVERRIDE",
    "CODEX_PERMISSION_PROFILE",
    "CODEX_NETWORK_PROXY_ACTIVE",
};

// The standing instruction for an agent working on the project (the Codex driver gives it too).
std::string system_note(const std::filesystem::path& project);
// The text of "mcp.json": the product's command-line tool as the one MCP server, for the project.
std::string mcp_config(const std::string& cli, const std::string& project);
// The child's arguments, in their fixed order; resume and model only when the options have them.
std::vector<std::string> arguments(const StartOptions& options, const std::filesystem::path& mcp_file,
                                   const std::filesystem::path& note_file);
// One input line (without its line break) carrying the person's message.
std::string user_message(std::string_view text);
// What "claude auth status" printed: none when it is no JSON object, else whether signed in and the method.
std::optional<std::pair<bool, std::string>> sign_in_of(std::string_view text);
// The environment for an agent child: the snapshot less every session variable, with PATH set.
Environment child_environment(const Environment& snapshot, const std::string& path);

// A JSON object from the pairs, keys in byte order, a later duplicate key winning; a JSON string.
Json object(std::vector<std::pair<std::string, Json>> pairs);
Json string(std::string_view text);

// A line longer than this is not kept whole: it reads as one line that is no JSON.
inline constexpr std::size_t kLongestLine = std::size_t{16} << 20;

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// How far a stop has gone.
struct StopState {
  struct Clear {
    friend bool operator==(const Clear&, const Clear&) = default;
  };
  struct Interrupted {
    std::chrono::steady_clock::time_point since;
    friend bool operator==(const Interrupted&, const Interrupted&) = default;
  };
  struct Terminated {
    std::chrono::steady_clock::time_point since;
    friend bool operator==(const Terminated&, const Terminated&) = default;
  };
  std::variant<Clear, Interrupted, Terminated> value;
  friend bool operator==(const StopState&, const StopState&) = default;
};

// What a reader makes of one output line (its bytes already made text): the events to send.
using LineReader = std::function<std::vector<DriverEvent>(std::string_view line)>;
// What the end of the error output shows in `Exited`.
using ErrorText = std::function<std::string(std::string kept)>;

// Starts the detached thread that reads the child's output line by line through `reader`, then waits for the
// child, sets `gone` and sends `Exited` with the child's exit status and the end of its error output.
void read_output(FileDescriptor output, av::ChildProcess child, Sender<DriverEvent> events,
                 std::shared_ptr<std::atomic<bool>> gone, std::shared_ptr<process::KeptErrors> errors,
                 LineReader reader, ErrorText error_text);
// `read_output` with Claude Code's stream reader and the error output as kept.
void spawn_stdout(FileDescriptor output, av::ChildProcess child, Sender<DriverEvent> events,
                  std::shared_ptr<std::atomic<bool>> gone, std::shared_ptr<process::KeptErrors> errors);

// The stop escalation a run's `poll` drives: a turn's end or the process's clears it; 6 s after an interrupt the
// child gets SIGTERM, and 3 s after that its whole group SIGKILL.
void escalate(StopState& stop, const std::vector<DriverEvent>& events, pid_t pid,
              std::chrono::steady_clock::time_point now);

class ClaudeRun : public Run {
 public:
  ClaudeRun(Receiver<DriverEvent> events, std::shared_ptr<PromptDesk> desk, std::shared_ptr<std::atomic<bool>> gone,
            pid_t pid, FileDescriptor input, MonotonicClock clock);
  ~ClaudeRun() override;
  ClaudeRun(const ClaudeRun&) = delete;
  ClaudeRun& operator=(const ClaudeRun&) = delete;

  Result<void, std::string> send(const std::string& text) override;
  std::vector<DriverEvent> poll() override;
  void answer(std::uint64_t id, PromptAnswer answer) override;
  void stop_turn() override;
  void close() override;

  const StopState& stop() const { return stop_; }
  pid_t pid() const { return pid_; }

 private:
  Receiver<DriverEvent> events_;
  StopState stop_;
  std::shared_ptr<PromptDesk> desk_;
  std::shared_ptr<std::atomic<bool>> gone_;
  pid_t pid_;
  std::optional<FileDescriptor> stdin_;
  MonotonicClock clock_;
  bool closed_ = false;
};

class ClaudeDriver : public Driver {
 public:
  struct Options {
    std::chrono::milliseconds check_limit = process::kStatusLimit;
    std::chrono::milliseconds shell_limit = Finder::kShellLimit;
    MonotonicClock clock = [] { return std::chrono::steady_clock::now(); };  // the runs' stop escalation
  };

  // HOME (or "/"), "claude", CORVELIN_CLAUDE and this process's environment as it is now.
  static std::shared_ptr<ClaudeDriver> standard();
  ClaudeDriver(std::string home, Environment environment, Options options);

  std::string_view name() const override { return "Claude"; }
  std::string_view runs() const override { return "Runs your Claude Code"; }
  std::string_view product() const override { return "Claude Code"; }
  std::string_view signs_in_with() const override { return "Anthropic"; }
  std::string_view sign_in_refused() const override;
  Readiness check() const override;
  std::string_view sign_in_command() const override { return "claude auth login"; }
  std::string_view install_url() const override;
  Result<void, std::string> open_sign_in(const std::filesystem::path& program,
                                         const std::filesystem::path& folder) const override;
  Result<std::unique_ptr<Run>, std::string> start(const StartOptions& options,
                                                  std::shared_ptr<PromptDesk> desk) const override;

  const Finder& finder() const { return finder_; }

 private:
  Finder finder_;
  Options options_;
};

}  // namespace corvelin::app::agent::claude
