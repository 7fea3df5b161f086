// The timeline model on a 5,000-clip project: reading the lanes and laying the rows out after every
// change (against an unshared deep copy of the same project, the yardstick: reading must cost no more
// than copying), hit testing at pointer speed, following a snapshot after one committed edit, and the
// pointer gestures: a drag step that changes the edit (its preview and lanes included) against applying
// and validating the same commands, a step that leaves the edit as it is, a press on a block with its snap
// targets, and finding the lane media still to load.

#include <chrono>
#include <cstddef>
#include <memory>
#include <set>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/timeline/edits.h"
#include "app/timeline/geometry.h"
#include "app/timeline/lane_media.h"
#include "app/timeline/lanes.h"
#include "app/timeline/timeline.h"
#include "core/commands/edit_command.h"
#include "core/dispatch/apply_on_copy.h"
#include "core/validation/project_validator.h"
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

// A timeline over the fixture, zoomed in on the last block of the first floating lane, every row in view.
struct DragScene {
  Timeline timeline;
  std::string lane;
  std::string clip;
  app::timeline::Point body;  // the middle of the block

  DragScene() : timeline(std::make_shared<const Project>(fixture()), 1) {
    for (const Lane& l : timeline.lanes->lanes) {
      if (block_kind(l) != BlockKind::Floating || l.blocks.empty()) continue;
      lane = l.name;
      clip = l.blocks.back().clip;
      const double middle = (l.blocks.back().start_seconds() + l.blocks.back().end_seconds()) / 2;
      timeline.viewport.zoom = 40;
      timeline.viewport.width = 1600;
      timeline.viewport.height = timeline.viewport.rows_top + timeline.rows.height;
      timeline.viewport.from = middle - 10;
      body = timeline.point_on(lane, middle).value_or(app::timeline::Point{});
      return;
    }
  }
  bool ready() const { return !clip.empty(); }
  void press() { timeline.press(false, false, Instant{}, body.x, body.y); }
  void drag(double dx) { timeline.drag(false, false, Instant{}, body.x + dx, body.y); }
};

// Each step moves the clip one frame further or back, so every step previews a new edit.
void BM_DragStepThatChangesTheEdit(benchmark::State& state) {
  DragScene scene;
  if (!scene.ready()) {
    state.SkipWithError("no floating clip");
    return;
  }
  scene.timeline.snap = false;
  scene.press();
  scene.drag(40);
  bool further = false;
  for (auto _ : state) {
    further = !further;
    scene.drag(further ? 42 : 40);
    benchmark::DoNotOptimize(scene.timeline.gesture);
  }
}
BENCHMARK(BM_DragStepThatChangesTheEdit)->Unit(benchmark::kMillisecond);

// The same move as commands, applied on a copy and validated: what a changing step must stay near.
void BM_DragStepYardstick(benchmark::State& state) {
  DragScene scene;
  if (!scene.ready()) {
    state.SkipWithError("no floating clip");
    return;
  }
  const Project& p = fixture();
  const std::optional<Edit> edit = move_follow({scene.clip}, Time::from_seconds(1.0), std::nullopt);
  for (auto _ : state) {
    auto applied = apply_on_copy(p, edit->commands, EditContext::defaults());
    if (!applied) {
      state.SkipWithError("the move did not apply");
      return;
    }
    auto issues = project_validator::validate(applied.value().project);
    benchmark::DoNotOptimize(issues);
  }
}
BENCHMARK(BM_DragStepYardstick)->Unit(benchmark::kMillisecond);

// Within one frame: the edit is unchanged and nothing is previewed.
void BM_DragStepWithinAFrame(benchmark::State& state) {
  DragScene scene;
  if (!scene.ready()) {
    state.SkipWithError("no floating clip");
    return;
  }
  scene.timeline.snap = false;
  scene.press();
  scene.drag(40);
  bool other = false;
  for (auto _ : state) {
    other = !other;
    scene.drag(other ? 40.2 : 40);
    benchmark::DoNotOptimize(scene.timeline.gesture);
  }
}
BENCHMARK(BM_DragStepWithinAFrame)->Unit(benchmark::kMicrosecond);

void BM_PressOnABlock(benchmark::State& state) {
  DragScene scene;
  if (!scene.ready()) {
    state.SkipWithError("no floating clip");
    return;
  }
  for (auto _ : state) {
    scene.press();
    benchmark::DoNotOptimize(scene.timeline.gesture);
  }
}
BENCHMARK(BM_PressOnABlock)->Unit(benchmark::kMicrosecond);

void BM_LaneMediaMissing(benchmark::State& state) {
  const Project& p = fixture();
  const Lanes lanes = Lanes::read(p);
  const LaneMedia media;
  for (auto _ : state) {
    std::vector<MediaRequest> missing = media.missing(lanes, p);
    benchmark::DoNotOptimize(missing);
  }
}
BENCHMARK(BM_LaneMediaMissing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
