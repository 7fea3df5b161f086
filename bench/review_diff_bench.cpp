// The review diff of one recorded edit: the generated project against a copy with one clip trimmed at
// its end and one clip deleted, both in the middle of the timeline. It runs inside every recorded
// commit. Goal: linear growth in the number of clips (5,000 at most 6x the time of 1,000): every lookup
// goes through the indexes made once per comparison, never a scan of the project per clip. Each pass
// starts with cold caches: two revisions of 1,000 clips (about 3 MB) would otherwise stay cached between
// passes and two of 5,000 would not.

#include <benchmark/benchmark.h>

#include <map>
#include <utility>

#include "cache_eviction.h"
#include "core/review/review_diff.h"
#include "project_fixture.h"

namespace {

using namespace corvelin;

struct Revisions {
  Project before;
  Project after;
};

const Revisions& revisions(int clips) {
  static std::map<int, Revisions> made;
  if (auto found = made.find(clips); found != made.end()) return found->second;
  Revisions r{bench::generated_project(clips, 2), {}};
  r.after = r.before;
  std::vector<Clip>& screen = r.after.videoTracks[0].clips;
  Clip& trimmed = screen[screen.size() / 2];
  trimmed.duration = trimmed.duration - Time::from_seconds(1);
  std::vector<Clip>& mic = r.after.audioTracks[0].clips;
  mic.erase(mic.begin() + static_cast<std::ptrdiff_t>(mic.size() / 2));
  return made.emplace(clips, std::move(r)).first->second;
}

void BM_ReviewDiffBetween(benchmark::State& state) {
  const Revisions& r = revisions(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    bench::evict_caches();
    state.ResumeTiming();
    ReviewChanges changes = review_diff::between(r.before, r.after);
    if (changes.removals.size() != 2) state.SkipWithError("expected a trim and a deletion");
    benchmark::DoNotOptimize(changes);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_ReviewDiffBetween)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
