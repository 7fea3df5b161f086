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
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/host/project_client.h"
#include "api/ops/status_media.h"
#include "cli/mcp/connection_tools.h"
#include "cli/mcp/line_reader.h"
#include "cli/mcp/mcp_server.h"
#include "cli/mcp/project_tools.h"

namespace {

using namespace corvelin;

// A message longer than this is refused unread: an edit batch is far smaller.
constexpr std::size_t kLongestMessage = 64u << 20;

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

// The threads that answer tool calls. A call waits for no other: when every thread is busy (an export, a
// person's answer to a prompt) another is started; idle ones wait for the next call, as starting a thread costs
// more than a quick call itself.
class Calls {
 public:
  ~Calls() { finish(); }

  void run(std::function<void()> call) {
    std::lock_guard guard(mutex_);
    queue_.push_back(std::move(call));
    // Every waiting call needs an idle thread of its own, or it would wait behind a long one.
    if (idle_ < queue_.size()) start_thread();
    ready_.notify_one();
  }

  // Lets the calls under way and waiting answer, then ends the threads.
  void finish() {
    {
      std::lock_guard guard(mutex_);
      closing_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  void start_thread() {
    // The stop signals stay with the reading thread: these threads, and every thread a call starts, block them.
    sigset_t stops, before;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &stops, &before);
    threads_.emplace_back([this] { work(); });
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  void work() {
    std::unique_lock guard(mutex_);
    while (true) {
      ++idle_;
      ready_.wait(guard, [this] { return closing_ || !queue_.empty(); });
      --idle_;
      if (queue_.empty()) return;
      std::function<void()> call = std::move(queue_.front());
      queue_.pop_front();
      guard.unlock();
      call();
      guard.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;  // only the reading thread adds to it
  std::size_t idle_ = 0;
  bool closing_ = false;
};

int serve(mcp::ToolSet& tools, Output& output) {
  mcp::Server server(tools, std::string(status_media::kApiVersion));
  Calls calls;
  mcp::LineReader reader(STDIN_FILENO, kLongestMessage);
  while (auto next = reader.next()) {
    if (next->too_long) {
      output.line(mcp::Server::too_long(kLongestMessage));
      continue;
    }
    const std::string& line = next->text;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (mcp::Server::is_tool_call(line)) {
      // A call may wait long (an export, the person's answer); pings and other calls go on meanwhile.
      calls.run([&server, &output, line] {
        if (auto reply = server.handle(line)) output.line(*reply);
      });
    } else if (auto reply = server.handle(line)) {
      output.line(*reply);
    }
  }
  calls.finish();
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
