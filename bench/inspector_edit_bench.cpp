// Holding an inspector slider: `Hold::preview` of Opacity over 20 selected clips, against the
// `LiveVideoOverrides::set` of the same 20 clips' values it ends in (goal: at most 1.5x), and of Padding on
// the light copy of a 500-clip project, against the `set_look_scene` of the previewed project it ends in
// (goal: at most 2x). Both run on every pointer move while the slider is held.

#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/inspector/live/hold.h"
#include "app/inspector/live/previews.h"
#include "core/model/project.h"
#include "media/render/scene/live_overrides.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::inspector;

constexpr int kClips = 500;
constexpr int kHeld = 20;

// Titles on three video tracks, each with picture properties and a glow.
Project fixture() {
  Project p = Project::create("Hold");
  for (int t = 0; t < 3; ++t) {
    Track track;
    track.id = "trk_" + std::to_string(t);
    track.name = "Titles " + std::to_string(t);
    for (int i = t; i < kClips; i += 3) {
      TextContent text;
      text.text = "Title " + std::to_string(i);
      Clip c = Clip::create(ClipContent::text(std::move(text)), Time::from_seconds(i * 2.0), Time::from_seconds(2));
      c.id = "clip_" + std::to_string(i);
      c.video = VideoProperties{};
      c.video->transform.scale = 0.8;
      c.video->glow = Glow::defaults();
      track.clips.push_back(std::move(c));
    }
    p.videoTracks.push_back(std::move(track));
  }
  return p;
}

const Project& project() {
  static const Project p = fixture();
  return p;
}

Targets held() {
  Targets targets;
  for (int i = 0; i < kHeld; ++i) targets.clips.push_back("clip_" + std::to_string(i * 7));
  return targets;
}

void BM_HoldOpacity20Clips(benchmark::State& state) {
  LiveVideoOverrides overrides;
  const live::Hold hold{.before = 1.0, .targets = held(), .field = Field::Opacity, .value = 0.5};
  for (auto _ : state) benchmark::DoNotOptimize(hold.preview(project(), overrides));
}
BENCHMARK(BM_HoldOpacity20Clips)->Unit(benchmark::kMicrosecond);

void BM_Set20ClipsYardstick(benchmark::State& state) {
  LiveVideoOverrides overrides;
  const std::map<std::string, VideoProperties> videos = live::clip_preview(project(), held(), Field::Opacity, 0.5);
  for (auto _ : state) overrides.set(videos);
}
BENCHMARK(BM_Set20ClipsYardstick)->Unit(benchmark::kMicrosecond);

void BM_HoldPaddingLightCopy(benchmark::State& state) {
  LiveVideoOverrides overrides;
  const live::Hold hold{.before = 0.0,
                        .project = std::make_shared<const Project>(live::light(project())),
                        .field = Field::Padding,
                        .value = 0.1};
  for (auto _ : state) benchmark::DoNotOptimize(hold.preview(project(), overrides));
}
BENCHMARK(BM_HoldPaddingLightCopy)->Unit(benchmark::kMicrosecond);

void BM_SetLookSceneYardstick(benchmark::State& state) {
  LiveVideoOverrides overrides;
  const std::optional<Project> previewed = live::look_preview(live::light(project()), Targets{}, Field::Padding, 0.1);
  if (!previewed) {
    state.SkipWithError("the padding preview was refused");
    return;
  }
  for (auto _ : state) overrides.set_look_scene(*previewed, std::nullopt);
}
BENCHMARK(BM_SetLookSceneYardstick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
