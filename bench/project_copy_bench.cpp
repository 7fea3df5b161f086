// Copying and comparing a whole project, the two things every edit does: the edit works on a copy and
// the result is compared with the current state to tell whether anything changed. The project is a
// generated 2,000-clip, 9-track document with 20 takes; the production part is measured alone to see
// whether copying it dominates (if it did, it would be worth sharing behind a copy-on-write holder).

#include <benchmark/benchmark.h>

#include "project_fixture.h"

namespace {

using corvelin::Project;

const Project& fixture() {
  static const Project p = corvelin::bench::generated_project();
  return p;
}

void BM_ProjectCopy(benchmark::State& state) {
  const Project& p = fixture();
  for (auto _ : state) {
    Project copy = p;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_ProjectCopy)->Unit(benchmark::kMicrosecond);

void BM_ProductionCopy(benchmark::State& state) {
  const Project& p = fixture();
  for (auto _ : state) {
    auto copy = p.production;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_ProductionCopy)->Unit(benchmark::kMicrosecond);

void BM_TracksCopy(benchmark::State& state) {
  const Project& p = fixture();
  for (auto _ : state) {
    auto video = p.videoTracks;
    auto audio = p.audioTracks;
    benchmark::DoNotOptimize(video);
    benchmark::DoNotOptimize(audio);
  }
}
BENCHMARK(BM_TracksCopy)->Unit(benchmark::kMicrosecond);

void BM_ProjectEqual(benchmark::State& state) {
  const Project& p = fixture();
  const Project copy = p;
  for (auto _ : state) {
    bool same = copy == p;
    benchmark::DoNotOptimize(same);
  }
}
BENCHMARK(BM_ProjectEqual)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
