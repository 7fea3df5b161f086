// The command-line tool as the agents' tool server, started once as a child process over a project that a session
// in this process holds as the application and serves on its loopback API (the generated project of 500 clips):
// - `tools/list` from the started server: under 50 ms;
// - a tool call's overhead: `tools/call` of "status" through the tool against `POST /v1/status` straight to the
//   engine's API, taken in turn in one loop so a loaded machine slows both alike: at most 1.2x. The medians of
//   both and their ratio are reported as counters;
// - the same for an edit, a track added through `tools/call` of "apply" against `POST /v1/apply`, each undone
//   (untimed, straight to the API) before the next, where the engine's own work outweighs the tool's hop.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/host/api_host.h"
#include "api/seams/stand_ins.h"
#include "api/session/project_session.h"
#include "api/session/session_lock.h"
#include "api/transport/http_client.h"
#include "cli/mcp/testing/tool_process.h"
#include "core/project_store/project_file.h"
#include "median.h"
#include "project_fixture.h"

namespace {

using namespace corvelin;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The project, held as the application would hold it, and the tool started on it after the handshake.
struct Setting {
  fs::path folder = fs::temp_directory_path() / ("corvelin-tool-server-bench-" + std::to_string(::getpid()));
  fs::path file = folder / "bench.vantle";
  std::shared_ptr<ProjectSession> session;
  std::unique_ptr<EngineAPIHost> host;
  std::unique_ptr<mcp::testing::ToolProcess> tool;
  std::optional<SessionLock> lock;

  Setting() {
    fs::create_directories(folder);
    if (!ProjectFile::save(bench::generated_project(500), 1, file)) return;
    auto opened = ProjectSession::open_with(file, SessionOwner::app, seams::media_jobs());
    if (!opened) return;
    session = *opened;
    auto started = EngineAPIHost::start(session, 0);
    if (!started) return;
    host = std::move(*started);
    lock = read_lock(file);
    tool = std::make_unique<mcp::testing::ToolProcess>(std::vector<std::string>{"mcp", "--project", file.string()});
    if (!tool->running() || !tool->ask(std::string(mcp::testing::kInitialize)) ||
        !tool->send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})")) {
      tool.reset();
    }
  }
  ~Setting() {
    tool.reset();
    if (host) host->stop(1);
    if (session) (void)session->close();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  bool ready() const { return tool && lock && lock->port && lock->token; }
};

Setting& setting() {
  static Setting s;
  return s;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_ToolsList(benchmark::State& state) {
  Setting& s = setting();
  if (!s.ready()) return state.SkipWithError("the project or the tool could not be started");
  int id = 1;
  for (auto _ : state) {
    auto answer = s.tool->ask(R"({"jsonrpc":"2.0","id":)" + std::to_string(++id) + R"(,"method":"tools/list"})");
    if (!answer || answer->find(R"("name":"script_update")") == std::string::npos)
      return state.SkipWithError("tools/list went wrong");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_ToolsList)->Unit(benchmark::kMillisecond);

void BM_StatusThroughToolAgainstDirect(benchmark::State& state) {
  Setting& s = setting();
  if (!s.ready()) return state.SkipWithError("the project or the tool could not be started");
  const http::EngineHTTPClient engine(static_cast<std::uint16_t>(*s.lock->port), *s.lock->token);
  std::vector<double> through, direct;
  int id = 1;
  for (auto _ : state) {
    const Clock::time_point a = Clock::now();
    auto answer = s.tool->ask(R"({"jsonrpc":"2.0","id":)" + std::to_string(++id) +
                              R"(,"method":"tools/call","params":{"name":"status","arguments":{}}})");
    through.push_back(seconds_since(a));
    if (!answer || answer->find(R"("isError":false)") == std::string::npos)
      return state.SkipWithError("the tool's status call failed");
    const Clock::time_point b = Clock::now();
    auto reply = engine.post("status", "{}", 10);
    direct.push_back(seconds_since(b));
    if (!reply) return state.SkipWithError("the direct status call failed");
  }
  const double tool_median = bench::median(through), direct_median = bench::median(direct);
  state.counters["tool_ms"] = tool_median * 1e3;
  state.counters["direct_ms"] = direct_median * 1e3;
  state.counters["ratio"] = direct_median > 0 ? tool_median / direct_median : 0;
}
BENCHMARK(BM_StatusThroughToolAgainstDirect)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ApplyThroughToolAgainstDirect(benchmark::State& state) {
  Setting& s = setting();
  if (!s.ready()) return state.SkipWithError("the project or the tool could not be started");
  // The same author as the tool's calls, so the engine does the same work for both (an agent's edit is noted in
  // the review log).
  const http::EngineHTTPClient engine(static_cast<std::uint16_t>(*s.lock->port), *s.lock->token, "nimbrello");
  const std::string batch = R"({"label":"Bench","commands":[{"addTrack":{"kind":"audio"}}]})";
  std::vector<double> through, direct;
  int id = 1;
  for (auto _ : state) {
    const Clock::time_point a = Clock::now();
    auto answer = s.tool->ask(R"({"jsonrpc":"2.0","id":)" + std::to_string(++id) +
                              R"(,"method":"tools/call","params":{"name":"apply","arguments":)" + batch + "}}");
    through.push_back(seconds_since(a));
    if (!answer || answer->find(R"("isError":false)") == std::string::npos)
      return state.SkipWithError("the tool's apply failed");
    if (!engine.post("undo", "{}", 10)) return state.SkipWithError("the undo failed");
    const Clock::time_point b = Clock::now();
    auto reply = engine.post("apply", batch, 10);
    direct.push_back(seconds_since(b));
    if (!reply || !engine.post("undo", "{}", 10)) return state.SkipWithError("the direct apply failed");
  }
  const double tool_median = bench::median(through), direct_median = bench::median(direct);
  state.counters["tool_ms"] = tool_median * 1e3;
  state.counters["direct_ms"] = direct_median * 1e3;
  state.counters["ratio"] = direct_median > 0 ? tool_median / direct_median : 0;
}
BENCHMARK(BM_ApplyThroughToolAgainstDirect)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
