// The Library panel's lists as the editor asks for them on every frame: groups_in for Media → "All" with the
// search "take" over a generated project of 2,000 media items and 200 production takes, and find_in of the last
// item that list shows (the item card's look-up). Goal: each median at most 0.25x BM_WindowFrame (the toolkit's
// 2,000-element window, drawn the same way in this run).

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/library_tabs/groups.h"
#include "core/model/project.h"
#include "text_bench_main.h"
#include "ui_frame_view.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::library_tabs;

constexpr int kMedia = 2000;
constexpr int kTakes = 200;

MediaItem file(int n, MediaKind kind, MediaRole role, std::string path) {
  MediaItem item = MediaItem::with_id(fmt::format("med_{:08}", n), std::move(path), kind, role);
  if (kind != MediaKind::image) item.duration = Time{(n % 600 + 3) * Time::per_second + n * Time::per_sample_48k};
  item.hasVideo = kind == MediaKind::video;
  item.hasAudio = kind != MediaKind::image;
  return item;
}

// Each take a camera and a screen recording; then loose recordings in pairs, B-roll, stills, music, effects and
// other files, named as people name them.
Project generated_project() {
  Project project = Project::create("Weekly talk");
  Production production;
  int n = 0;
  for (int take = 1; take <= kTakes; ++take) {
    ProductionTake t;
    t.id = fmt::format("tk_{:08}", take);
    t.take = take;
    t.duration = Time{(take % 300 + 20) * Time::per_second};
    t.recording = fmt::format("Recordings/Take {}/recording.json", take);
    for (MediaRole role : {MediaRole::camera, MediaRole::screen}) {
      const char* side = role == MediaRole::camera ? "camera" : "screen";
      project.media.push_back(file(n++, MediaKind::video, role, fmt::format("Recordings/Take {}/{}.mov", take, side)));
      t.mediaIDs.push_back(project.media.back().id);
    }
    production.takes.push_back(std::move(t));
  }
  project.production = std::move(production);
  while (n < kMedia) {
    switch (n % 6) {
      case 0: {
        MediaItem loose = file(n, MediaKind::video, MediaRole::camera, fmt::format("Imports/camera {}.mov", n));
        loose.takeID = fmt::format("tk_loose_{}", n / 12);
        project.media.push_back(std::move(loose));
        break;
      }
      case 1:
        project.media.push_back(file(n, MediaKind::video, MediaRole::broll, fmt::format("B-roll/street {}.mov", n)));
        break;
      case 2:
        project.media.push_back(file(n, MediaKind::image, MediaRole::image, fmt::format("Stills/slide {}.png", n)));
        break;
      case 3:
        project.media.push_back(file(n, MediaKind::audio, MediaRole::music, fmt::format("Music/bed {}.m4a", n)));
        break;
      case 4:
        project.media.push_back(file(n, MediaKind::audio, MediaRole::sfx, fmt::format("SFX/hit {}.wav", n)));
        break;
      default:
        project.media.push_back(file(n, MediaKind::audio, MediaRole::other, fmt::format("Audio/room tone {}.wav", n)));
    }
    ++n;
  }
  return project;
}

void BM_GroupsInMediaAll(benchmark::State& state) {
  const Project project = generated_project();
  std::size_t shown = 0;
  for (auto _ : state) {
    const std::vector<Group> groups = groups_in(Tab::Media, "All", project, "take", std::nullopt);
    shown = 0;
    for (const Group& group : groups) shown += group.items.size();
    benchmark::DoNotOptimize(groups.data());
  }
  state.counters["items"] = static_cast<double>(shown);
}
BENCHMARK(BM_GroupsInMediaAll)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_FindInLastItem(benchmark::State& state) {
  const Project project = generated_project();
  const std::vector<Group> groups = groups_in(Tab::Media, "All", project, "", std::nullopt);
  if (groups.empty()) return state.SkipWithError("the project shows nothing");
  const std::string last = groups.back().items.back().id;
  for (auto _ : state) {
    const std::optional<Item> found = find_in(project, last, std::nullopt);
    if (!found) return state.SkipWithError("the last item was not found");
    benchmark::DoNotOptimize(found->name.data());
  }
}
BENCHMARK(BM_FindInLastItem)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_WindowFrame(benchmark::State& state) {
  bench::ui_frame::BenchWindow w;
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return bench::run_text_benchmarks(argc, argv); }
