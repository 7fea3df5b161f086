// The heavy timeline edits on a generated project of ten tracks (the nine stock tracks and a Zoom
// track). Goals:
// - cutRanges of 1,000 ranges on 5,000 clips under 100 ms, linear in ranges plus clips: each track is
//   walked once for all the ranges (2,000 ranges at most 2.2x the time of 1,000 at 5,000 clips; 500,
//   2,000 and 8,000 clips at 1,000 ranges);
// - removeClips with ripple grows linearly in the size of the selection (link partners found through
//   one index per command, not one scan of the project per selected clip);
// - a blade by clip ID costs about the same after 1,000 splits in the batch as after none: finding the
//   piece to cut follows the clip's own pieces through one map, it does not walk the chains of every
//   split of the batch per lookup.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/dispatch/dispatch.h"
#include "project_fixture.h"

namespace {

using namespace corvelin;

const Project& fixture(int clips) { return bench::project_with_zoom_track(clips); }

// `count` ranges of a tenth of a second spread evenly over the project's first `span` seconds.
std::vector<TimeRange> spread_ranges(int count, double span) {
  std::vector<TimeRange> out;
  const double step = span / count;
  for (int i = 0; i < count; ++i) out.push_back(TimeRange{Time::from_seconds(step * i + 0.5), Time::from_seconds(0.1)});
  return out;
}

void BM_CutRanges(benchmark::State& state) {
  const int clips = static_cast<int>(state.range(0));
  const int ranges = static_cast<int>(state.range(1));
  const Project& base = fixture(clips);
  const EditCommand command{CutRangesArgs{spread_ranges(ranges, base.duration().seconds() * 0.9), std::nullopt}};
  for (auto _ : state) {
    state.PauseTiming();
    Project p = bench::unshared_copy(base);
    EditContext context = EditContext::seeded(1);
    state.ResumeTiming();
    if (!editing::apply(command, p, context)) state.SkipWithError("cutRanges failed");
    benchmark::DoNotOptimize(p);
  }
  state.counters["clips"] = clips;
  state.counters["ranges"] = ranges;
}
BENCHMARK(BM_CutRanges)
    ->Args({5000, 100})
    ->Args({5000, 1000})
    ->Args({5000, 2000})
    ->Args({500, 1000})
    ->Args({2000, 1000})
    ->Args({8000, 1000})
    ->Unit(benchmark::kMillisecond);

// Every other clip of the first track (each linked to the clip beside it on the second track), so the
// selection lines up.
void BM_RemoveClipsRipple(benchmark::State& state) {
  const int selected = static_cast<int>(state.range(0));
  const Project& base = fixture(5000);
  RemoveClipsArgs args;
  const std::vector<Clip>& first = base.videoTracks.front().clips;
  for (std::size_t i = 0; i < first.size() && args.clipIDs.size() < static_cast<std::size_t>(selected); i += 2)
    args.clipIDs.push_back(first[i].id);
  args.ripple = true;
  const EditCommand command{args};
  for (auto _ : state) {
    state.PauseTiming();
    Project p = bench::unshared_copy(base);
    EditContext context = EditContext::seeded(1);
    state.ResumeTiming();
    if (!editing::apply(command, p, context)) state.SkipWithError("removeClips failed");
    benchmark::DoNotOptimize(p);
  }
  state.counters["selected"] = static_cast<double>(args.clipIDs.size());
}
BENCHMARK(BM_RemoveClipsRipple)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// 100 blades, each by the ID of one clip of the Screen track, in a batch that has already split another
// clip `splits` times.
void BM_BladeByClipIdsAfterSplits(benchmark::State& state) {
  const int splits = static_cast<int>(state.range(0));
  Project prepared = fixture(5000);
  // One long clip on the Text track, cut `splits` times by its own ID.
  Track& text = prepared.videoTracks.back();
  text.clips.clear();
  Clip long_clip = Clip::create(ClipContent::solid(RGBA{0, 0, 0, 1}), Time{0}, Time::from_seconds(4000));
  long_clip.id = "clip_long";
  text.clips.push_back(long_clip);
  EditContext prepared_context = EditContext::seeded(1);
  for (int i = 0; i < splits; ++i) {
    BladeArgs cut{.at = Time::from_seconds(1.0 + i), .clipIDs = std::vector<std::string>{"clip_long"}};
    if (!editing::apply(EditCommand{cut}, prepared, prepared_context)) state.SkipWithError("a split failed");
  }
  std::vector<EditCommand> blades;
  const std::vector<Clip>& screen = prepared.videoTracks.front().clips;
  for (std::size_t i = 0; i < screen.size() && blades.size() < 100; ++i) {
    const Clip& c = screen[i];
    blades.push_back(
        EditCommand{BladeArgs{.at = c.start + Time{c.duration.flicks / 2}, .clipIDs = std::vector<std::string>{c.id}}});
  }
  for (auto _ : state) {
    state.PauseTiming();
    Project p = bench::unshared_copy(prepared);
    EditContext context = prepared_context;
    state.ResumeTiming();
    for (const EditCommand& blade : blades)
      if (!editing::apply(blade, p, context)) state.SkipWithError("blade failed");
    benchmark::DoNotOptimize(p);
  }
  state.counters["splits"] = splits;
}
BENCHMARK(BM_BladeByClipIdsAfterSplits)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
