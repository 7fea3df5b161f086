// The command-line tool that coding agents start as their MCP server:
//   nimbrello mcp --project <project> [--agent-panel]   the project's tools, carried to its engine
//   nimbrello mcp --connection <file>                    the person's scripts, through the app's agent bridge
// Messages come one a line on standard input and answers go one a line to standard output, which carries
// nothing else: whatever else the engine writes there goes to standard error with the logs. The server ends
// when standard input closes, after the calls under way have answered.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "api/host/project_client.h"
#include "api/ops/status_media.h"
#include "cli/mcp/connection_tools.h"
#include "cli/mcp/mcp_server.h"
#include "cli/mcp/project_tools.h"

namespace {

using namespace corvelin;

constexpr std::string_view kUsage =
    "usage: nimbrello mcp --project <project> [--agent-panel]\n"
    "       nimbrello mcp --connection <connection file>\n";

struct Options {
  std::optional<std::string> project;
  std::optional<std::string> connection;
  bool agent_panel = false;
};

std::optional<Options> read_options(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) != "mcp") return std::nullopt;
  Options options;
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--agent-panel") {
      options.agent_panel = true;
    } else if ((argument == "--project" || argument == "--connection") && i + 1 < argc) {
      (argument == "--project" ? options.project : options.connection) = std::string(argv[++i]);
    } else {
      return std::nullopt;
    }
  }
  if (options.project.has_value() == options.connection.has_value()) return std::nullopt;
  if (options.agent_panel && !options.project) return std::nullopt;
  return options;
}

// Standard output, kept for the protocol alone.
class Output {
 public:
  explicit Output(int descriptor) : file_(::fdopen(descriptor, "w")) {}
  bool usable() const { return file_ != nullptr; }
  void line(const std::string& text) {
    std::lock_guard guard(mutex_);
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }

 private:
  std::FILE* file_;
  std::mutex mutex_;
};

// The calls under way, each on a thread of its own.
class Running {
 public:
  void begin() {
    std::lock_guard guard(mutex_);
    ++count_;
  }
  void end() {
    std::lock_guard guard(mutex_);
    if (--count_ == 0) none_.notify_all();
  }
  void wait_for_none() {
    std::unique_lock guard(mutex_);
    none_.wait(guard, [this] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable none_;
  std::size_t count_ = 0;
};

int serve(mcp::ToolSet& tools, Output& output) {
  mcp::Server server(tools, std::string(status_media::kApiVersion));
  Running running;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (mcp::Server::is_tool_call(line)) {
      // A call may wait long (an export, the person's answer); pings and other calls go on meanwhile.
      // The stop signals stay with the reading thread: the call's thread and every thread it starts block them.
      sigset_t stops, before;
      sigemptyset(&stops);
      sigaddset(&stops, SIGTERM);
      sigaddset(&stops, SIGINT);
      ::pthread_sigmask(SIG_BLOCK, &stops, &before);
      running.begin();
      std::thread([&server, &output, &running, line] {
        if (auto reply = server.handle(line)) output.line(*reply);
        running.end();
      }).detach();
      ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    } else if (auto reply = server.handle(line)) {
      output.line(*reply);
    }
  }
  running.wait_for_none();
  return 0;
}

}  // namespace

// Does nothing: its only work is to break the blocked read of standard input, which ends the server the way a
// closed input does, so a client that stops it with a signal still gets the headless session saved and let go.
extern "C" void on_stop(int) {}

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction stop {};
  stop.sa_handler = on_stop;  // no SA_RESTART: the read fails with EINTR
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTERM, &stop, nullptr);
  ::sigaction(SIGINT, &stop, nullptr);
  const std::optional<Options> options = read_options(argc, argv);
  if (!options) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  // The protocol keeps its own descriptor; the process's standard output becomes standard error, so a stray
  // write anywhere in the engine can never break a message.
  const int protocol = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (protocol < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::perror("nimbrello: standard output");
    return 1;
  }
  Output output(protocol);
  if (!output.usable()) return 1;
  ProjectClient::set_notice_hook([](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); });

  if (options->connection) {
    mcp::ConnectionTools tools{std::filesystem::path(*options->connection)};
    return serve(tools, output);
  }
  // A place that is no project still gets a server, whose every call says so: the agent reads the sentence,
  // where a server that never started would only show as failed.
  mcp::ProjectTools tools(*options->project, options->agent_panel);
  if (const auto& refusal = tools.refusal()) std::fprintf(stderr, "nimbrello: %s\n", refusal->c_str());
  const int status = serve(tools, output);
  tools.close();
  return status;
}
