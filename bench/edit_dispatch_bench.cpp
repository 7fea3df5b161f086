// The cost of the edit dispatcher around a cheap command. Every command pays for name resolution, the
// bookkeeping snapshots and the after-steps (overlap closing on every track, link-group clean-up), so a
// cheap command must stay linear in the project's size: updateTrack on a generated project of 1,000
// and 5,000 clips on ten tracks (the nine stock tracks and a Zoom track) should differ by at most 6x.
// A batch of 1,000 commands applied on one copy should cost at most 1.2x a thousand single commands.
// With 1,000 transitions that tie sounds, the snapshot of the tied sounds before a command and their
// reconciliation after it keep the cheap command linear in clips plus transitions: again at most 6x
// from 1,000 to 5,000 clips.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/dispatch/apply_on_copy.h"
#include "core/dispatch/dispatch.h"
#include "project_fixture.h"

namespace {

using namespace corvelin;

const Project& fixture(int clips) { return bench::project_with_zoom_track(clips); }

// The same project with 1,000 transitions, one at the head of each clip of the video and audio tracks
// (crossing from the clip before it where there is one), each tying a half-second sound on a further
// SFX track.
const Project& sounding_fixture(int clips) {
  static std::map<int, Project> made;
  auto it = made.find(clips);
  if (it != made.end()) return it->second;
  Project p = fixture(clips);
  Track sfx;
  sfx.id = "trk_sfxbench";
  sfx.kind = TrackKind::audio;
  sfx.name = "SFX 2";
  sfx.rippleMode = RippleMode::follow;
  const Time half = Time::from_seconds(0.5);
  int count = 0;
  for (TrackList* list : {&p.videoTracks, &p.audioTracks}) {
    for (Track& t : *list) {
      for (std::size_t i = 0; i < t.clips.size() && count < 1000; ++i, ++count) {
        Transition tr;
        tr.id = "tr_bench" + std::to_string(count);
        tr.duration = half;
        tr.toClipID = t.clips[i].id;
        if (i > 0) tr.fromClipID = t.clips[i - 1].id;
        const Time start = i > 0 ? t.clips[i].start - Time{half.flicks / 2} : t.clips[i].start;
        Clip sound = Clip::create(ClipContent::media(p.media.front().id), start, half);
        sound.id = "clip_soundbench" + std::to_string(count);
        tr.soundClipID = sound.id;
        t.transitions.push_back(std::move(tr));
        sfx.clips.push_back(std::move(sound));
      }
    }
  }
  std::stable_sort(sfx.clips.begin(), sfx.clips.end(), [](const Clip& a, const Clip& b) { return a.start < b.start; });
  p.audioTracks.push_back(std::move(sfx));
  return made.emplace(clips, std::move(p)).first->second;
}

EditCommand mute(bool muted) {
  JSONObject patch;
  patch.set("muted", JSONValue(muted));
  // By name, so the name resolution is part of the cost.
  return EditCommand{UpdateTrackArgs{"Camera", JSONValue(std::move(patch))}};
}

// Flips the camera track's mute back and forth on `p`, one command an iteration.
void run_mute_flips(benchmark::State& state, Project p) {
  EditContext context = EditContext::seeded(1);
  const EditCommand on = mute(true);
  const EditCommand off = mute(false);
  bool flip = false;
  for (auto _ : state) {
    auto r = editing::apply(flip ? on : off, p, context);
    if (!r) state.SkipWithError("the command failed");
    flip = !flip;
  }
  state.counters["clips"] = static_cast<double>(state.range(0));
}

void BM_UpdateTrackThroughApply(benchmark::State& state) {
  run_mute_flips(state, fixture(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_UpdateTrackThroughApply)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_UpdateTrackWithTiedSounds(benchmark::State& state) {
  run_mute_flips(state, sounding_fixture(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_UpdateTrackWithTiedSounds)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A thousand commands one after another on the same project (no copy between them).
void BM_ThousandSingleCommands(benchmark::State& state) {
  const Project& base = fixture(5000);
  const EditCommand on = mute(true);
  const EditCommand off = mute(false);
  for (auto _ : state) {
    state.PauseTiming();
    Project p = bench::unshared_copy(base);
    state.ResumeTiming();
    EditContext context = EditContext::seeded(1);
    for (int i = 0; i < 1000; ++i) {
      if (!editing::apply(i % 2 ? on : off, p, context)) state.SkipWithError("the command failed");
    }
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_ThousandSingleCommands)->Unit(benchmark::kMillisecond);

// The same thousand commands as one batch on a copy (the copy is part of the cost).
void BM_ThousandCommandBatch(benchmark::State& state) {
  const Project& base = fixture(5000);
  std::vector<EditCommand> batch;
  for (int i = 0; i < 1000; ++i) batch.push_back(mute(i % 2 != 0));
  for (auto _ : state) {
    auto r = apply_on_copy(base, batch, EditContext::seeded(1));
    if (!r) state.SkipWithError("the batch failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ThousandCommandBatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
