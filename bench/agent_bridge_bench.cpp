// The agent bridge's calls on a bridge that 300 callers without a token keep busy, each trickling a head a line
// every quarter second and coming back as soon as it is cut, against the same call on a quiet bridge, taken in
// turn: the busy bridge's p99 at most 2x the quiet one's. Each call is a `script_list` with a live grant's token
// on a fresh connection, over a vault of twenty scripts.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "api/testing/loopback_dial.h"
#include "api/testing/trickling_heads.h"
#include "app/agent_access_model/bridge.h"
#include "core/files/atomic_write.h"
#include "format/script/native_script.h"
#include "percentile.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::agent_access;
namespace fs = std::filesystem;

// A bridge over a vault of its own with one grant that may read, in a folder removed when the run ends.
struct Bridge {
  fs::path folder;
  std::optional<bridge::Listener> listener;
  std::string request;

  explicit Bridge(const std::string& name)
      : folder(fs::temp_directory_path() / fmt::format("corvelin-agent-bridge-bench-{}-{}", name, ::getpid())) {
    fs::create_directories(folder / "vault");
    for (int i = 0; i < 20; ++i) {
      const auto id = format::Uuid::parse(fmt::format("00000000-0000-4000-8000-{:012}", i)).value();
      const format::NativeScript script{.id = id, .friendly_name = "Talk", .chapters = {"One", "Two"}, .index = i};
      if (!write_atomically(script.encode(), folder / "vault" / (id.text() + ".json"))) return;
    }
    auto store = grants::Store::open(folder / "Agent Connections");
    auto grant = store.add("Bench", true, false, std::nullopt);
    if (!grant) return;
    auto state = std::make_shared<bridge::SharedState>(bridge::State{
        std::move(store), service::Service(folder / "vault", folder / "Agent Connections" / "History"), {}});
    auto started = bridge::Listener::start(std::move(state));
    if (!started) return;
    listener.emplace(std::move(*started));
    const std::string body = R"({"arguments":{},"tool":"script_list"})";
    request = fmt::format("POST /agent HTTP/1.1\r\nAuthorization: Bearer {}\r\nContent-Length: {}\r\n\r\n{}",
                          grant->token, body.size(), body);
  }
  ~Bridge() {
    listener.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

bool answered(const std::string& reply) { return reply.find(R"("ok":true)") != std::string::npos; }

double micros_since(std::chrono::steady_clock::time_point started) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
}

void BM_CallsAmongTricklingHeads(benchmark::State& state) {
  static Bridge quiet("quiet");
  static Bridge busy("busy");
  if (!quiet.listener || !busy.listener) return state.SkipWithError("the bridge could not start");
  const testing_support::TricklingHeads heads(busy.listener->port, 300, "POST /agent HTTP/1.1\r\n",
                                              std::chrono::milliseconds(250));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // all of them connected and trickling
  std::vector<double> quiet_micros;
  std::vector<double> busy_micros;
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    if (!answered(testing_support::round_trip(quiet.listener->port, quiet.request)))
      return state.SkipWithError("the quiet bridge did not answer");
    quiet_micros.push_back(micros_since(started));
    started = std::chrono::steady_clock::now();
    if (!answered(testing_support::round_trip(busy.listener->port, busy.request)))
      return state.SkipWithError("the busy bridge did not answer");
    busy_micros.push_back(micros_since(started));
  }
  state.counters["quiet_p99_us"] = bench::p99(quiet_micros);
  state.counters["busy_p99_us"] = bench::p99(busy_micros);
  state.counters["p99_ratio"] = bench::p99(busy_micros) / std::max(bench::p99(quiet_micros), 1.0);
  state.counters["heads_cut"] = static_cast<double>(heads.renewed());
}
BENCHMARK(BM_CallsAmongTricklingHeads)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
