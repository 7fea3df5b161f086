#pragma once
// The Codex driver: the person's own `codex` program, asked whether they are signed in and run as its app
// server inside the project folder. All protocol work is the stream's; the driver only moves text between the
// process and the stream, and events from the stream to the session. Approvals come through the stream too,
// so unlike the Claude Code driver it writes no files and uses no prompt desk. Stop goes over the protocol, and
// the escalation to signals only starts when no turn end follows.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/agent_model/channel.h"
#include "app/agent_model/claude.h"
#include "app/agent_model/codex_stream.h"
#include "app/agent_model/driver.h"
#include "app/agent_model/environment.h"
#include "app/agent_model/locate.h"
#include "core/files/file_descriptor.h"
#include "core/result.h"

namespace corvelin::app::agent::codex {

using codex_stream::CodexStream;
using codex_stream::Said;
using codex_stream::ThreadSetup;

// What "codex login status" said (its standard output, a line feed and its standard error) with its exit code
// (none when it did not exit normally): none when that says nothing for sure, else whether signed in and how.
std::optional<std::pair<bool, std::string>> sign_in_of(std::optional<std::int32_t> code, std::string_view text);
// The error output without terminal escape sequences.
std::string plain_errors(std::string_view text);
// The names of the snapshot's variables that the product's tool server is handed: those beginning
// "SV_ENGINE_" or "CORVELIN_", in name order.
std::vector<std::string> engine_variables(const Environment& snapshot);
// What the thread is started with, from the session's options and the environment snapshot.
ThreadSetup thread_setup(const StartOptions& options, const Environment& snapshot);

// The stream and the process's input, used under one lock so that lines reach Codex in the order the stream
// made them.
struct Wire {
  Wire(CodexStream protocol, FileDescriptor pipe) : stream(std::move(protocol)), input(std::move(pipe)) {}

  // Writes each line and a line feed; the first failure ends it with the system's error text. Refused once the
  // input is closed, even with nothing to write.
  Result<void, std::string> write(const std::vector<std::string>& lines);

  std::mutex mutex;
  CodexStream stream;
  std::optional<FileDescriptor> input;  // the process's standard input; none after `close`
};

class CodexRun : public Run {
 public:
  CodexRun(Sender<DriverEvent> sender, Receiver<DriverEvent> events, std::shared_ptr<Wire> wire,
           std::shared_ptr<std::atomic<bool>> gone, pid_t pid, claude::MonotonicClock clock);
  ~CodexRun() override;
  CodexRun(const CodexRun&) = delete;
  CodexRun& operator=(const CodexRun&) = delete;

  Result<void, std::string> send(const std::string& text) override;
  std::vector<DriverEvent> poll() override;
  void answer(std::uint64_t id, PromptAnswer answer) override;
  void stop_turn() override;
  void close() override;

  const claude::StopState& stop() const { return stop_; }
  pid_t pid() const { return pid_; }

 private:
  // Writes the lines (a failure is left to `Exited`), then hands on the events; the wire's lock is held.
  void deliver(Said said);
  // Whether the process ended within 1.5 s.
  bool wait_gone() const;

  Sender<DriverEvent> sender_;
  Receiver<DriverEvent> events_;
  claude::StopState stop_;
  std::shared_ptr<Wire> wire_;
  std::shared_ptr<std::atomic<bool>> gone_;
  pid_t pid_;
  claude::MonotonicClock clock_;
  bool closed_ = false;
};

class CodexDriver : public Driver {
 public:
  using Options = claude::ClaudeDriver::Options;

  // HOME (or "/"), "codex", CORVELIN_CODEX and this process's environment as it is now.
  static std::shared_ptr<CodexDriver> standard();
  CodexDriver(std::string home, Environment environment, Options options);

  std::string_view name() const override { return "Codex"; }
  std::string_view runs() const override { return "Runs your Codex"; }
  std::string_view product() const override { return name(); }
  std::string_view signs_in_with() const override { return "OpenAI"; }
  std::string_view sign_in_refused() const override;
  Readiness check() const override;
  std::string_view sign_in_command() const override { return "codex login"; }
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

}  // namespace corvelin::app::agent::codex
