// The engine's loopback API against the same work in process, on the generated 2,000-clip project:
// - `GET /v1/health` round trips on a fresh connection each: p99 under 2 ms;
// - one cheap command (a track's mute flipped) through `POST /v1/apply`: at most 1.25x the same batch
//   through the engine's apply in process (the coordinator's apply dominates);
// - health round trips from 8 concurrent clients, as requests per second.
// The client is a plain socket: one request per connection, the reply read until the server closes.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/host/api_host.h"
#include "api/ops/apply_ops.h"
#include "api/seams/stand_ins.h"
#include "api/session/project_session.h"
#include "core/json/parse.h"
#include "core/project_store/project_file.h"
#include "project_fixture.h"

namespace {

using namespace corvelin;
namespace fs = std::filesystem;

// The generated project saved in a folder of its own, held by a session serving its API on a port the
// system picks; taken down when the run ends.
struct Served {
  fs::path folder = fs::temp_directory_path() / ("corvelin-engine-api-bench-" + std::to_string(::getpid()));
  std::shared_ptr<ProjectSession> session;
  std::unique_ptr<EngineAPIHost> host;

  Served() {
    fs::create_directories(folder);
    const fs::path file = folder / "bench.vantle";
    if (!ProjectFile::save(bench::generated_project(2000), 1, file)) return;
    auto opened = ProjectSession::open_with(file, SessionOwner::cli, seams::media_jobs());
    if (!opened) return;
    session = *opened;
    auto started = EngineAPIHost::start(session, 0);
    if (started) host = std::move(*started);
  }
  ~Served() {
    if (host) host->stop(0.5);
    if (session) (void)session->close();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Served& served() {
  static Served s;
  return s;
}

// One request on a fresh connection; the whole reply, or empty when the exchange failed.
std::string round_trip(std::uint16_t port, const std::string& request) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    for (ssize_t got; (got = ::recv(s, buffer, sizeof buffer, 0)) > 0;)
      reply.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(s);
  return reply;
}

bool is_ok(const std::string& reply) { return reply.rfind("HTTP/1.1 200 ", 0) == 0; }

const std::string health_request = "GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

std::string mute_body(bool muted) {
  return std::string(R"({"commands":[{"updateTrack":{"trackID":"Camera","patch":{"muted":)") +
         (muted ? "true" : "false") + "}}}]}";
}

void BM_HealthRoundTrip(benchmark::State& state) {
  if (!served().host) return state.SkipWithError("the API could not be served");
  const std::uint16_t port = served().host->port();
  std::vector<double> micros;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    const std::string reply = round_trip(port, health_request);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
    if (!is_ok(reply)) return state.SkipWithError("health was not answered");
  }
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(BM_HealthRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(5000);

void BM_ApplyOverHttp(benchmark::State& state) {
  if (!served().host) return state.SkipWithError("the API could not be served");
  const std::uint16_t port = served().host->port();
  const std::string token = served().host->server().token();
  std::string requests[2];
  for (const bool muted : {false, true}) {
    const std::string body = mute_body(muted);
    requests[muted] = "POST /v1/apply HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\n\r\n" + body;
  }
  bool flip = false;
  for (auto _ : state) {
    if (!is_ok(round_trip(port, requests[flip]))) return state.SkipWithError("apply was refused");
    flip = !flip;
  }
}
BENCHMARK(BM_ApplyOverHttp)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ApplyInProcess(benchmark::State& state) {
  if (!served().host) return state.SkipWithError("the API could not be served");
  EngineService& service = *served().host->service();
  std::vector<ApplyRequest> requests;
  for (const bool muted : {false, true}) {
    auto request = JsonCodec<ApplyRequest>::read(*parse_bytes(mute_body(muted)));
    if (!request) return state.SkipWithError("the batch could not be read");
    requests.push_back(std::move(*request));
  }
  bool flip = false;
  for (auto _ : state) {
    if (!apply_ops::apply(service, requests[flip], "agent:bench")) return state.SkipWithError("apply failed");
    flip = !flip;
  }
}
BENCHMARK(BM_ApplyInProcess)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_HealthConcurrentClients(benchmark::State& state) {
  if (!served().host) return state.SkipWithError("the API could not be served");
  const std::uint16_t port = served().host->port();
  for (auto _ : state) {
    if (!is_ok(round_trip(port, health_request))) return state.SkipWithError("health was not answered");
  }
  state.counters["requests_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HealthConcurrentClients)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
