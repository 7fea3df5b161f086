// Cutting by the Script on the generated one-hour production of script_production.h (every line read in three
// takes, an off-Script "um" after every fourth line), through the engine service as an agent calls it. The
// yardstick is the dry run of the batch keepBestTakes plans. Goal: keepBestTakes and cutOffScript as dry runs
// through EngineService::handle each at most 2x the yardstick of the same run (the planning costs no more than
// the edit it plans). Not met yet: writing the replies (about 1.3 MB of JSON for keepBestTakes, with every line's
// readings) costs most of the time, far more than the planning itself (script_tools_bench). join over the same
// timeline's through-edits is recorded, with no goal.

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "api/ops/apply_ops.h"
#include "api/ops/script/keep_best_takes.h"
#include "api/service/engine_service.h"
#include "api/session/project_session.h"
#include "core/commands/edit_batch.h"
#include "core/project_store/project_file.h"
#include "script_production.h"

namespace {

using namespace corvelin;
namespace fs = std::filesystem;

// The production saved in a folder of its own and served by an engine service over a session; taken down when
// the run ends.
struct Served {
  fs::path folder = fs::temp_directory_path() / ("corvelin-script-cut-bench-" + std::to_string(::getpid()));
  bench::Fixture production = bench::script_production(4);
  std::shared_ptr<ProjectSession> session;
  std::shared_ptr<EngineService> service;
  EditBatch planned;  // keepBestTakes's batch

  Served() {
    fs::create_directories(folder);
    const fs::path file = folder / "bench.vantle";
    if (!ProjectFile::save(production.project, 1, file)) return;
    auto opened = ProjectSession::open_with(file, SessionOwner::cli, seams::media_jobs());
    if (!opened) return;
    session = *opened;
    service = EngineService::create(session, true, std::make_shared<bench::BenchSource>(production.transcripts));
    auto plan = script_cuts::keep_best_takes(*service, {}, CallContext::create("bench"));
    if (plan) planned = EditBatch::create("Keep", std::move(plan->commands));
  }
  ~Served() {
    if (service) service->shutdown();
    if (session) (void)session->close();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Served& served() {
  static Served s;
  return s;
}

void BM_DryRunOfThePlannedCut(benchmark::State& state) {
  Served& s = served();
  if (s.planned.commands.empty()) return state.SkipWithError("keepBestTakes planned nothing");
  for (auto _ : state) {
    auto result = apply_ops::dry_run(*s.service, s.planned);
    if (!result) return state.SkipWithError(result.error().message.c_str());
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_DryRunOfThePlannedCut)->Unit(benchmark::kMillisecond);

void run(benchmark::State& state, ServiceOperation operation, std::string_view body) {
  Served& s = served();
  if (!s.service) return state.SkipWithError("the project could not be served");
  const CallContext caller = CallContext::create("bench");
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto reply = s.service->handle(operation, body, caller);
    if (!reply) return state.SkipWithError(reply.error().message.c_str());
    bytes = reply->size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["reply_bytes"] = double(bytes);
}

void BM_KeepBestTakesDryRun(benchmark::State& state) { run(state, ServiceOperation::keepBestTakes, "{}"); }
BENCHMARK(BM_KeepBestTakesDryRun)->Unit(benchmark::kMillisecond);

void BM_CutOffScriptDryRun(benchmark::State& state) {
  run(state, ServiceOperation::cutOffScript, R"({"maxDeviation":0})");
}
BENCHMARK(BM_CutOffScriptDryRun)->Unit(benchmark::kMillisecond);

// 20 straight-on pieces a take: 570 through-edits.
void BM_JoinPlan(benchmark::State& state) { run(state, ServiceOperation::join, "{}"); }
BENCHMARK(BM_JoinPlan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
