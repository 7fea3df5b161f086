// The review recorder's work inside one commit, on the generated project with a log of 100 entries.
// A person's edit that touches nothing the log names is quiet: it builds no correspondence and costs
// little. An agent's edit (one clip trimmed) is followed, recorded and pruned. Goal: the agent's edit
// within 6x from 1,000 to 5,000 clips. Each pass starts with cold caches, as the review diff benchmark.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>

#include "cache_eviction.h"
#include "core/review/review_correspondence.h"
#include "core/review/review_upkeep.h"
#include "project_fixture.h"

namespace {

using namespace corvelin;

struct Fixture {
  Project before;
  Project person;  // one clip turned off
  Project agent;   // one clip trimmed by a second
  ReviewLog log;
};

const Fixture& fixture(int clips) {
  static std::map<int, Fixture> made;
  if (auto found = made.find(clips); found != made.end()) return found->second;
  Fixture f{bench::generated_project(clips, 2), {}, {}, {}};
  f.person = f.before;
  f.person.videoTracks[1].clips.back().enabled = false;
  f.agent = f.before;
  Clip& trimmed = f.agent.videoTracks[0].clips[f.agent.videoTracks[0].clips.size() / 2];
  trimmed.duration = trimmed.duration - Time::from_seconds(1);
  // 100 entries naming clips of the Screen track, as earlier agents' edits left them.
  const std::vector<Clip>& screen = f.before.videoTracks[0].clips;
  for (int i = 0; i < 100; ++i) {
    ReviewEntry& entry = f.log.entries.emplace_back();
    entry.revision = i + 1;
    entry.author = "agent:bench";
    entry.changed = {screen[static_cast<std::size_t>(i) % screen.size()].id};
  }
  return made.emplace(clips, std::move(f)).first->second;
}

void step(benchmark::State& state, bool by_agent) {
  const Fixture& f = fixture(static_cast<int>(state.range(0)));
  const Project& after = by_agent ? f.agent : f.person;
  const char* author = by_agent ? "agent:bench" : "user";
  const std::uint64_t built = ReviewDiffCorrespondence::builds();
  for (auto _ : state) {
    state.PauseTiming();
    ReviewLog log = f.log;
    bench::evict_caches();
    state.ResumeTiming();
    review_upkeep::follow(log, f.before, after, false);
    log.record("Edit", author, 1000, Date{0}, f.before, after);
    review_upkeep::prune(log, after, false);
    benchmark::DoNotOptimize(log);
  }
  if (!by_agent && ReviewDiffCorrespondence::builds() != built) state.SkipWithError("a quiet step compared projects");
}

void BM_ReviewRecorderPersonsQuietEdit(benchmark::State& state) { step(state, false); }
void BM_ReviewRecorderAgentsEdit(benchmark::State& state) { step(state, true); }

BENCHMARK(BM_ReviewRecorderPersonsQuietEdit)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReviewRecorderAgentsEdit)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
