// The timeline model on a 5,000-clip project: reading the lanes and laying the rows out after every
// change (against an unshared deep copy of the same project, the yardstick: reading must cost no more
// than copying), hit testing at pointer speed, and following a snapshot after one committed edit.

#include <chrono>
#include <cstddef>
#include <memory>
#include <set>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/timeline/geometry.h"
#include "app/timeline/lanes.h"
#include "app/timeline/timeline.h"
#include "core/commands/edit_command.h"
#include "core/dispatch/apply_on_copy.h"
#include "project_fixture.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::timeline;

const Project& fixture() {
  static const Project p = bench::generated_project(5000);
  return p;
}

void BM_LanesReadAndLayOut(benchmark::State& state) {
  const Project& p = fixture();
  for (auto _ : state) {
    const Lanes lanes = Lanes::read(p);
    Rows rows = Rows::lay_out(lanes, {});
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_LanesReadAndLayOut)->Unit(benchmark::kMillisecond);

void BM_UnsharedCopyYardstick(benchmark::State& state) {
  const Project& p = fixture();
  for (auto _ : state) {
    Project copy = bench::unshared_copy(p);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_UnsharedCopyYardstick)->Unit(benchmark::kMillisecond);

// 1,000 points spread over the surface, the figure per point.
void BM_HitAtSpreadPoints(benchmark::State& state) {
  const Lanes lanes = Lanes::read(fixture());
  const Rows rows = Rows::lay_out(lanes, {});
  Viewport viewport;
  viewport.width = 1600;
  viewport.height = 900;
  viewport.duration = lanes.end;
  viewport.zoom = 40;
  viewport.from = lanes.end / 3;
  const double bottom = viewport.rows_top + rows.height;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const double x = viewport.width * ((i * 37) % 1000) / 1000.0;
      const double y = bottom * ((i * 61) % 1000) / 1000.0;
      Hit h = hit(lanes, rows, viewport, x, y);
      benchmark::DoNotOptimize(h);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_HitAtSpreadPoints)->Unit(benchmark::kMicrosecond);

// After one blade the snapshot shares all but one track with the one before.
void BM_SetProjectAfterOneEdit(benchmark::State& state) {
  const auto before = std::make_shared<const Project>(fixture());
  const Clip& first = before->videoTracks[0].clips.at(0);
  const std::vector<EditCommand> blade = {
      BladeArgs{.at = first.start + Time{first.duration.flicks / 2}, .clipIDs = std::vector<std::string>{first.id}}};
  auto applied = apply_on_copy(*before, blade, EditContext::defaults());
  if (!applied) {
    state.SkipWithError("the blade did not apply");
    return;
  }
  const auto after = std::make_shared<const Project>(std::move(applied).value().project);
  Timeline timeline(before, 1);
  std::int64_t revision = 1;
  const Instant now{};
  for (auto _ : state) {
    ++revision;
    timeline.set_project(revision % 2 == 0 ? after : before, revision, now);
    benchmark::DoNotOptimize(timeline.lanes);
  }
}
BENCHMARK(BM_SetProjectAfterOneEdit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
