// The editor following one outside edit on a package whose twin holds the generated 2,000-clip project:
// one poll of a headless editor after an agent's edit through the engine API (the change printed, the
// snapshot taken over, the steps renamed), against the coordinator's own snapshot of that project in the
// same run. Goal: at most 1.2x ("ratio"), since the editor takes the coordinator's snapshot and makes no
// second copy of the project. The edits themselves are left out of the figure.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "api/session/project_session.h"
#include "api/session/session_lock.h"
#include "api/transport/http_client.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/poll.h"
#include "app/editor/testing/headless_editor.h"
#include "app/host/engine_host.h"
#include "app/host/testing/host_package.h"
#include "core/coordinator/project_coordinator.h"
#include "core/project_store/project_file.h"
#include "project_fixture.h"

namespace {

using namespace corvelin;
using Clock = std::chrono::steady_clock;

std::string add_track_body(int n) {
  return R"({"label":"Track )" + std::to_string(n) + R"(","commands":[{"addTrack":{"kind":"audio"}}]})";
}

// Taken over once, then the twin became the generated project with the twin's own media and metadata.
struct Package {
  app::testing::HostPackage disk;
  bool ready = false;

  Package() {
    disk.record({1});
    {
      auto outcome = app::EngineHost::open(disk.path(), app::testing::HostPackage::options());
      if (!outcome || !std::holds_alternative<app::OpenOutcome::Opened>(outcome->value)) return;
    }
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

std::optional<http::EngineHTTPClient> agent_of(const Package& p) {
  const std::optional<SessionLock> lock = read_lock(p.disk.twin());
  if (!lock || !lock->port || !lock->token) return std::nullopt;
  return http::EngineHTTPClient(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");
}

void BM_PollFollowingOneOutsideEdit(benchmark::State& state) {
  if (!package().ready) return state.SkipWithError("the package could not be made");
  app::editor::testing::HeadlessEditor h;
  h.start();
  h.act(
      [](app::editor::Editor& e, ui::Context<app::editor::Editor>& cx) { e.open_package(package().disk.path(), cx); });
  if (!h.with([](app::editor::Editor& e) { return e.state.is_open(); })) {
    return state.SkipWithError("the editor did not open the package");
  }
  auto agent = agent_of(package());
  if (!agent) return state.SkipWithError("no port and token in the lock");
  app::EngineHost& host = *h.with([](app::editor::Editor& e) { return e.state.open_project()->host.get(); });
  double poll_seconds = 0;
  double snapshot_seconds = 0;
  int n = 0;
  // The poll prints a line per change; they go nowhere here.
  std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
  for (auto _ : state) {
    if (!agent->post("apply", add_track_body(++n), 10)) return state.SkipWithError("the edit did not land");
    const auto polled = Clock::now();
    h.advance(app::editor::kPollPeriod);
    const double poll = std::chrono::duration<double>(Clock::now() - polled).count();
    const auto snapped = Clock::now();
    benchmark::DoNotOptimize(host.snapshot());
    snapshot_seconds += std::chrono::duration<double>(Clock::now() - snapped).count();
    poll_seconds += poll;
    state.SetIterationTime(poll);
  }
  (void)quiet;
  state.counters["ratio"] = snapshot_seconds > 0 ? poll_seconds / snapshot_seconds : 0;
}
BENCHMARK(BM_PollFollowingOneOutsideEdit)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
