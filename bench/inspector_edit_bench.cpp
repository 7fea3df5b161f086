// Holding an inspector slider: `Hold::preview` of Opacity over 20 selected clips, against the
// `LiveVideoOverrides::set` of the same 20 clips' values it ends in (goal: at most 1.5x), and of Padding on
// the light copy of a 500-clip project, against the `set_look_scene` of the previewed project it ends in
// (goal: at most 2x). Both run on every pointer move while the slider is held, and each move of a held
// padding slider brings a new number.
//
// The padding pair runs on two projects. `Titles` is 500 titles on three tracks and nothing else: no pane is
// laid out, so its `set_look_scene` is cheaper than any real padding preview, whose purpose is to move the
// screen and camera panes. `Recording` adds what a recording has: screen- and camera-role media with a clip
// each on the Screen and Camera tracks, and a canvas style, so the scene lays out both panes. The goal is read
// on `Recording`; `Titles` is kept so the figures can be compared with earlier runs.

#include <array>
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
Project titles() {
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

// The titles over a screen recording and a camera take, each the whole length on its own track, with a
// canvas style.
Project recording() {
  Project p = titles();
  const auto take = [&](const char* id, const char* track, MediaRole role, std::int64_t width, std::int64_t height) {
    MediaItem item =
        MediaItem::with_id(std::string("med_") + id, std::string("/takes/") + id + ".mov", MediaKind::video, role);
    item.hasVideo = true;
    item.width = width;
    item.height = height;
    Clip c = Clip::create(ClipContent::media(item.id), Time{0}, Time::from_seconds(kClips * 2.0));
    c.id = std::string("clip_") + id;
    p.media.push_back(std::move(item));
    Track t;
    t.id = std::string("trk_") + id;
    t.name = track;
    t.clips.push_back(std::move(c));
    p.videoTracks.insert(p.videoTracks.begin(), std::move(t));
  };
  take("camera", "Camera", MediaRole::camera, 1280, 720);
  take("screen", "Screen", MediaRole::screen, 2560, 1600);
  ProjectLook look;
  look.canvas = CanvasStyle::suggested();
  p.look = std::move(look);
  return p;
}

const Project& project(int which) {
  static const Project plain = titles();
  static const Project recorded = recording();
  return which == 0 ? plain : recorded;
}

Targets held() {
  Targets targets;
  for (int i = 0; i < kHeld; ++i) targets.clips.push_back("clip_" + std::to_string(i * 7));
  return targets;
}

void BM_HoldOpacity20Clips(benchmark::State& state) {
  LiveVideoOverrides overrides;
  const live::Hold hold{.before = 1.0, .targets = held(), .field = Field::Opacity, .value = 0.5};
  for (auto _ : state) benchmark::DoNotOptimize(hold.preview(project(0), overrides));
}
BENCHMARK(BM_HoldOpacity20Clips)->Unit(benchmark::kMicrosecond);

void BM_Set20ClipsYardstick(benchmark::State& state) {
  LiveVideoOverrides overrides;
  const std::map<std::string, VideoProperties> videos = live::clip_preview(project(0), held(), Field::Opacity, 0.5);
  for (auto _ : state) overrides.set(videos);
}
BENCHMARK(BM_Set20ClipsYardstick)->Unit(benchmark::kMicrosecond);

// Every move brings another padding, as a dragged slider does.
void BM_HoldPaddingLightCopy(benchmark::State& state) {
  const Project& p = project(static_cast<int>(state.range(0)));
  LiveVideoOverrides overrides;
  live::Hold hold{.before = 0.0, .project = std::make_shared<const Project>(live::light(p)), .field = Field::Padding};
  constexpr std::array<double, 4> paddings = {0.1, 0.11, 0.12, 0.13};
  std::size_t move = 0;
  for (auto _ : state) {
    hold.value = paddings[move++ % paddings.size()];
    if (!hold.preview(p, overrides)) {
      state.SkipWithError("the padding preview was refused");
      return;
    }
  }
}
BENCHMARK(BM_HoldPaddingLightCopy)->ArgName("recording")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SetLookSceneYardstick(benchmark::State& state) {
  LiveVideoOverrides overrides;
  const std::optional<Project> previewed =
      live::look_preview(live::light(project(static_cast<int>(state.range(0)))), Targets{}, Field::Padding, 0.1);
  if (!previewed) {
    state.SkipWithError("the padding preview was refused");
    return;
  }
  for (auto _ : state) overrides.set_look_scene(*previewed, std::nullopt);
}
BENCHMARK(BM_SetLookSceneYardstick)->ArgName("recording")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
