// The application's engine host on a package whose twin holds the generated 2,000-clip project:
// - `EngineHost::open`, from the call to the API answering its health check: at most 1.2x the session's own
//   open (`ProjectSession::open_waiting_up_to`) plus `EngineAPIHost::start` on the same package in the same run;
// - `take_changes` after 1,000 edits over the API drains in under 1% of the time those edits took
//   ("drain_percent").
// Closing is left out of every figure.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "api/host/api_host.h"
#include "api/session/project_session.h"
#include "api/transport/http_client.h"
#include "app/host/engine_host.h"
#include "app/host/testing/host_package.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"
#include "project_fixture.h"

namespace {

using namespace corvelin;
using Clock = std::chrono::steady_clock;

app::HostOptions host_options() {
  return app::HostOptions{"0.1.0 (nimbrello)", 10.0, 0, Date::clock(), {}, {}, {}, {}};
}

std::unique_ptr<app::EngineHost> opened(Result<app::OpenOutcome, std::string> outcome) {
  if (!outcome) return nullptr;
  auto* host = std::get_if<app::OpenOutcome::Opened>(&outcome->value);
  return host ? std::move(host->host) : nullptr;
}

bool answers(std::uint16_t port) { return http::EngineHTTPClient(port, "").post("health", "", 10).has_value(); }

// A package taken over once, whose twin then became the generated project (keeping the twin's media and
// metadata, so that the recording counts as brought in).
struct Package {
  app::testing::HostPackage disk;
  bool ready = false;

  Package() {
    disk.record({1});
    if (!opened(app::EngineHost::open(disk.path(), host_options()))) return;
    auto twin = ProjectFile::load(disk.twin());
    if (!twin) return;
    Project project = bench::generated_project(2000);
    for (const MediaItem& item : twin->first.media) project.media.push_back(item);
    for (const auto& [key, value] : twin->first.metadata) project.metadata[key] = value;
    ready = ProjectFile::save(project, twin->second + 1, disk.twin()).has_value();
  }
};

Package& package() {
  static Package p;
  return p;
}

void BM_EngineHostOpen(benchmark::State& state) {
  if (!package().ready) return state.SkipWithError("the package could not be made");
  for (auto _ : state) {
    const auto started = Clock::now();
    auto host = opened(app::EngineHost::open(package().disk.path(), host_options()));
    if (!host || !answers(host->port())) return state.SkipWithError("the host did not open");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    host->close();
  }
}
BENCHMARK(BM_EngineHostOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The yardstick: the session and its API alone.
void BM_SessionOpenAndApiStart(benchmark::State& state) {
  if (!package().ready) return state.SkipWithError("the package could not be made");
  for (auto _ : state) {
    const auto started = Clock::now();
    auto session = ProjectSession::open_waiting_up_to(package().disk.twin(), SessionOwner::app, 10.0);
    if (!session) return state.SkipWithError("the session did not open");
    auto api = EngineAPIHost::start(*session, 0);
    if (!api || !answers((*api)->port())) return state.SkipWithError("the API did not start");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    (*api)->stop(0.5);
    (void)(*session)->close();
  }
}
BENCHMARK(BM_SessionOpenAndApiStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

std::string mute_body(bool muted) {
  return std::string(R"({"commands":[{"updateTrack":{"trackID":"Camera","patch":{"muted":)") +
         (muted ? "true" : "false") + "}}}]}";
}

void BM_TakeChangesAfterApiEdits(benchmark::State& state) {
  constexpr int kEdits = 1000;
  if (!package().ready) return state.SkipWithError("the package could not be made");
  auto host = opened(app::EngineHost::open(package().disk.path(), host_options()));
  if (!host) return state.SkipWithError("the host did not open");
  const std::optional<SessionLock> lock = read_lock(package().disk.twin());
  if (!lock || !lock->token) return state.SkipWithError("the lock file names no token");
  const http::EngineHTTPClient agent(host->port(), *lock->token, "bench");
  double edit_seconds = 0;
  double drain_seconds = 0;
  for (auto _ : state) {
    const auto edits_started = Clock::now();
    for (int i = 0; i < kEdits; ++i) {
      if (!agent.post("apply", mute_body(i % 2 == 0), 30)) return state.SkipWithError("an edit was refused");
    }
    const auto drain_started = Clock::now();
    const std::size_t changes = host->take_changes().size();
    const auto drained = Clock::now();
    if (changes == 0) return state.SkipWithError("no change reached the host");
    edit_seconds += std::chrono::duration<double>(drain_started - edits_started).count();
    drain_seconds += std::chrono::duration<double>(drained - drain_started).count();
    state.SetIterationTime(std::chrono::duration<double>(drained - drain_started).count());
    state.counters["changes"] = static_cast<double>(changes);
  }
  state.counters["edits_ms"] = 1000 * edit_seconds / static_cast<double>(state.iterations());
  state.counters["drain_percent"] = 100 * drain_seconds / edit_seconds;
  host->close();
}
BENCHMARK(BM_TakeChangesAfterApiEdits)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
