// One frame of the main window in the Editing room with a camera clip picked, so the inspector column shows the
// largest panel of the edit mode (its tab strip, head and framing, bubble, crop and effect cards), at 1340 x 860,
// scale 1: the editor's render, layout, prepaint and paint into the window's own image. Goal: a median at most
// 1.3x that of BM_WindowFrame, the toolkit's 2,000-element window drawn the same way in this run. The counter
// "panel_rebuilds" is the readers' rebuilds per frame: 0, since a frame whose read key is unchanged takes the
// cached panel.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "core/model/project.h"
#include "editor_window.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;

using ::bench::editor_window::BM_WindowFrame;

struct CameraWindow : ::bench::editor_window::EditorWindow {
  CameraWindow() {
    open_package();
    show();
    settle();
    picked = h.with([](Editor& e) {
      app::editor::OpenProject* open = e.state.open_project();
      if (!open || !open->snapshot) return false;
      for (const Track& t : open->snapshot->videoTracks) {
        if (t.name != "Camera" || t.clips.empty()) continue;
        open->timeline.selection = {t.clips.front().id};
        open->timeline.primary = t.clips.front().id;
        return true;
      }
      return false;
    });
    settle();
  }
  std::uint64_t rebuilds() {
    return h.with([](Editor& e) { return e.state.open_project()->inspector.rebuilds; });
  }
  bool picked = false;
};

BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_InspectorCameraFrame(benchmark::State& state) {
  CameraWindow w;
  if (!w.picked) return state.SkipWithError("the editor did not open the package with a camera clip");
  const std::uint64_t before = w.rebuilds();
  std::int64_t frames = 0;
  for (auto _ : state) {
    (void)w.window->draw_now();
    ++frames;
  }
  state.counters["panel_rebuilds"] =
      frames > 0 ? static_cast<double>(w.rebuilds() - before) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_InspectorCameraFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }
