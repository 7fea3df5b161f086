// The wait operation's costs:
// - a wait with nothing pending, over the loopback API on a fresh connection each, against the cheapest
//   read-only call over the same connection kind ("health"): at most 1.5x;
// - a jobs wait that stays pending for two seconds, as CPU used per second of waiting (all the process's
//   threads), against an idle loop that sleeps 250 ms at a time for as long: under 1 % of one core. The
//   counters "cpu_per_second" of the two runs are what to compare.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "api/host/api_host.h"
#include "api/ops/wait_ops.h"
#include "api/seams/stand_ins.h"
#include "api/service/engine_service.h"
#include "api/session/project_session.h"
#include "api/session/session_lock.h"
#include "api/transport/http_client.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"
#include "process_cpu.h"

namespace {

using namespace corvelin;
namespace fs = std::filesystem;

// One transcript that stays queued for as long as anyone waits.
class AlwaysQueued final : public seams::EmptyAnalysisSource {
 public:
  std::vector<AnalysisNeedsNeed> needs(const Project&) override {
    AnalysisNeedsNeed need;
    need.media_id = "med_a";
    need.kind = AnalysisKind::transcript;
    return {need};
  }
  MediaAnalysisResultState state(const AnalysisNeedsNeed&, const MediaItem&) override {
    return {MediaAnalysisResultState::Queued{}};
  }
};

struct Served {
  fs::path folder = fs::temp_directory_path() / ("corvelin-wait-bench-" + std::to_string(::getpid()));
  std::shared_ptr<ProjectSession> session;
  std::unique_ptr<EngineAPIHost> host;
  std::uint16_t port = 0;
  std::string token;

  Served() {
    fs::create_directories(folder);
    const fs::path file = folder / "bench.vantle";
    Project project = Project::create("Bench");
    project.media.push_back(MediaItem::with_id("med_a", "a.wav", MediaKind::audio, MediaRole::other));
    project.media.back().hasAudio = true;
    if (!ProjectFile::save(project, 1, file)) return;
    // Jobs bound to nothing: the project needs nothing, so a wait has nothing pending.
    auto opened = ProjectSession::open_with(file, SessionOwner::cli, seams::unbound_media_jobs());
    if (!opened) return;
    session = *opened;
    auto started = EngineAPIHost::start(session, 0);
    if (!started) return;
    host = std::move(*started);
    const auto lock = read_lock(file);
    if (lock && lock->port && lock->token) {
      port = static_cast<std::uint16_t>(*lock->port);
      token = *lock->token;
    }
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

void call(benchmark::State& state, std::string_view operation, std::string_view body) {
  Served& s = served();
  if (!s.host) {
    state.SkipWithError("the API host did not start");
    return;
  }
  for (auto _ : state) {
    auto answer = http::EngineHTTPClient(s.port, s.token, "bench").post(operation, body, 10);
    if (!answer) {
      state.SkipWithError(answer.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
}

void BM_HealthOverLoopback(benchmark::State& state) { call(state, "health", ""); }
void BM_WaitNothingPendingOverLoopback(benchmark::State& state) { call(state, "wait", R"({"timeout":5})"); }

void BM_JobsWaitTwoSeconds(benchmark::State& state) {
  Served& s = served();
  if (!s.session) {
    state.SkipWithError("no session");
    return;
  }
  const auto service = EngineService::create(s.session, true, std::make_shared<AlwaysQueued>());
  WaitRequest request;
  request.what = WaitTarget::transcript;
  request.timeout = 2;
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double before = bench::cpu_seconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    auto result = wait_ops::wait(*service, request);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += bench::cpu_seconds(RUSAGE_SELF) - before;
    benchmark::DoNotOptimize(result);
  }
  state.counters["cpu_per_second"] = wall > 0 ? cpu / wall : 0;
  service->shutdown();
}

void BM_IdleSleepLoopTwoSeconds(benchmark::State& state) {
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double before = bench::cpu_seconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 8; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += bench::cpu_seconds(RUSAGE_SELF) - before;
  }
  state.counters["cpu_per_second"] = wall > 0 ? cpu / wall : 0;
}

BENCHMARK(BM_HealthOverLoopback)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaitNothingPendingOverLoopback)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JobsWaitTwoSeconds)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_IdleSleepLoopTwoSeconds)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
