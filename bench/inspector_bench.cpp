// The inspector over a 5,000-clip project (camera clips linked to their microphone's, B-roll and music) with
// 500 of its clips selected: the cached edit-mode panel, asked every frame, and `read_kit` of the selection,
// run when the selection or the project changes. Goals, against BM_WindowFrame (the toolkit's 2,000-element
// window, drawn the same way in this run): the cached panel at most 0.05x a frame, `read_kit` at most 1x.

#include <benchmark/benchmark.h>

#include <set>
#include <string>

#include <fmt/format.h>

#include "app/inspector/panels/inspector.h"
#include "app/inspector/panels/read_kit.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "text_bench_main.h"
#include "ui_frame_view.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::inspector;

constexpr int kTakes = 1500;  // each a camera and a microphone clip
constexpr int kBroll = 1000;
constexpr int kMusic = 1000;
constexpr int kSelected = 500;

Clip clip_of(std::string id, std::string media, double start, double length) {
  Clip c = Clip::create(ClipContent::media(std::move(media)), Time::from_seconds(start), Time::from_seconds(length));
  c.id = std::move(id);
  return c;
}

Track track_of(std::string id, std::string name, TrackKind kind) {
  Track t;
  t.id = std::move(id);
  t.name = std::move(name);
  t.kind = kind;
  return t;
}

Project fixture() {
  Project p = Project::standard("Inspector");
  Track camera = track_of("trk_camera", "Camera", TrackKind::video);
  Track broll = track_of("trk_broll", "B-roll", TrackKind::video);
  Track mic = track_of("trk_mic", "Mic", TrackKind::audio);
  Track music = track_of("trk_music", "Music", TrackKind::audio);
  for (int i = 0; i < kTakes; ++i) {
    const std::string media = fmt::format("med_take{}", i % 40);
    Clip picture = clip_of(fmt::format("clip_cam{}", i), media, i * 3.0, 3);
    Clip sound = clip_of(fmt::format("clip_mic{}", i), media, i * 3.0, 3);
    picture.linkGroup = sound.linkGroup = fmt::format("lnk_{}", i);
    camera.clips.push_back(std::move(picture));
    mic.clips.push_back(std::move(sound));
  }
  for (int i = 0; i < kBroll; ++i) broll.clips.push_back(clip_of(fmt::format("clip_b{}", i), "med_b", i * 4.0, 2));
  for (int i = 0; i < kMusic; ++i) music.clips.push_back(clip_of(fmt::format("clip_m{}", i), "med_m", i * 4.0, 4));
  p.videoTracks = {std::move(camera), std::move(broll)};
  p.audioTracks = {std::move(mic), std::move(music)};
  return p;
}

const Project& project() {
  static const Project p = fixture();
  return p;
}

// Every third camera clip, the focus on the first.
const std::set<std::string>& selection() {
  static const std::set<std::string> ids = [] {
    std::set<std::string> out;
    for (int i = 0; i < kSelected; ++i) out.insert(fmt::format("clip_cam{}", i * 3));
    return out;
  }();
  return ids;
}

void BM_CachedPanel(benchmark::State& state) {
  Inspector inspector;
  const std::optional<std::string> focus = "clip_cam0";
  (void)inspector.panel(project(), 1, selection(), focus);
  for (auto _ : state) benchmark::DoNotOptimize(inspector.panel(project(), 1, selection(), focus));
  state.counters["rebuilds"] = static_cast<double>(inspector.rebuilds);
}
BENCHMARK(BM_CachedPanel)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_ReadKit(benchmark::State& state) {
  const Tokens tokens;
  const std::optional<std::string> focus = "clip_cam0";
  std::size_t cards = 0;
  for (auto _ : state) {
    const Panel panel = read::read_kit(project(), selection(), focus, false, {}, std::nullopt, tokens);
    cards = panel.cards.size();
    benchmark::DoNotOptimize(panel.cards.data());
  }
  state.counters["cards"] = static_cast<double>(cards);
}
BENCHMARK(BM_ReadKit)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_WindowFrame(benchmark::State& state) {
  bench::ui_frame::BenchWindow w;
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return bench::run_text_benchmarks(argc, argv); }
