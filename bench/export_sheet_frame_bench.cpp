// One frame of the main window with the Export sheet open on the choices over a 500-clip project, at 1340 x 860,
// scale 1: the editor's render with the sheet (its checks from the cache, its lead, settings, description and
// checks columns), layout, prepaint and paint. Goal: a median at most 1.5x that of BM_WindowFrame, the
// toolkit's 2,000-element window drawn the same way in this run. "evaluations" counts the checks evaluated
// during the timed frames: a redraw with nothing changed evaluates none.
//
// And what the open sheet costs while nobody touches it: one iteration is a second of the application's clock
// (its polls, and every frame the window asks for, drawn as the application's loop would), with the checks
// settled (BM_ExportSheetIdle) and while the mix is still being measured (BM_ExportSheetMeasuring).
// "frames_per_second" counts the frames drawn, "cpu_per_second" the process's CPU seconds per second of the
// clock: what the sheet would cost on the machine's cores. Goals: settled, no frame and at most 0.2; measuring,
// at most 10 frames a second (the indicators' own rate, not the display's).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/editor/editor.h"
#include "app/editor/export_sheet_host_of.h"
#include "app/editor/open_project.h"
#include "core/model/project.h"
#include "editor_window.h"
#include "process_cpu.h"
#include "ui/window/frame_hook.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;

using ::bench::editor_window::BM_WindowFrame;

// The open project's first clip repeated until its lane holds 500, one after another.
void five_hundred_clips(app::editor::OpenProject& open) {
  Project project = *open.snapshot;
  for (auto& track : project.videoTracks) {
    if (track.clips.empty()) continue;
    const Clip first = track.clips.front();
    track.clips.clear();
    for (int i = 0; i < 500; ++i) {
      Clip clip = first;
      clip.id = "clip_" + std::to_string(10'000'000 + i);
      clip.start = Time::from_seconds(i * 2.0);
      clip.duration = Time::from_seconds(2.0);
      track.clips.push_back(std::move(clip));
    }
    break;
  }
  open.snapshot = std::make_shared<const Project>(std::move(project));
  ++open.timeline.revision;
}

struct SheetWindow : ::bench::editor_window::EditorWindow {
  SheetWindow() {
    open_package();
    h.with([](Editor& e) {
      // A first start's welcome sheet would lie over the Export sheet.
      e.show_first_run = false;
      if (app::editor::OpenProject* open = e.state.open_project()) five_hundred_clips(*open);
      e.export_sheet.ui.reads.probe = [](av::VideoCodec) { return av::EncoderAvailability{}; };
    });
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      app::editor::ExportSheetHostOf host(e, cx);
      e.export_sheet.toggle(nullptr, host);
    });
    show();
    settle();
    settle();
  }

  bool showing() {
    return h.with([](Editor& e) { return e.export_sheet.ui.sheet.open && e.marks->contains("export-lead"); });
  }
  std::size_t evaluations() {
    return h.with([](Editor& e) { return e.state.open_project()->export_state.checks_evaluated.size(); });
  }
};

BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_ExportSheetFrame(benchmark::State& state) {
  SheetWindow w;
  if (!w.showing()) return state.SkipWithError("the Export sheet did not open on the choices");
  const std::size_t before = w.evaluations();
  for (auto _ : state) (void)w.window->draw_now();
  state.counters["evaluations"] = static_cast<double>(w.evaluations() - before);
}
BENCHMARK(BM_ExportSheetFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

// Seconds of the application's clock with the sheet open, in 10 ms steps.
void sheet_seconds(benchmark::State& state, SheetWindow& w) {
  const std::uint64_t frames = corvelin::ui::frames_drawn();
  const double cpu = ::bench::cpu_seconds(RUSAGE_SELF);
  std::int64_t seconds = 0;
  for (auto _ : state) {
    for (int step = 0; step < 100; ++step) w.h.advance(std::chrono::milliseconds(10));
    ++seconds;
  }
  if (seconds == 0) return;
  state.counters["frames_per_second"] =
      static_cast<double>(corvelin::ui::frames_drawn() - frames) / static_cast<double>(seconds);
  state.counters["cpu_per_second"] = (::bench::cpu_seconds(RUSAGE_SELF) - cpu) / static_cast<double>(seconds);
}

void BM_ExportSheetIdle(benchmark::State& state) {
  SheetWindow w;
  if (!w.showing()) return state.SkipWithError("the Export sheet did not open on the choices");
  sheet_seconds(state, w);
}
BENCHMARK(BM_ExportSheetIdle)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly();

void BM_ExportSheetMeasuring(benchmark::State& state) {
  SheetWindow w;
  if (!w.showing()) return state.SkipWithError("the Export sheet did not open on the choices");
  // A measurement of the mix that runs for as long as the benchmark does.
  w.h.with([](Editor& e) {
    app::inspector::sound::SoundState& sound = e.state.open_project()->inspector.sound;
    sound.reading.measured.reset();
    sound.reading.measuring = true;
    ++sound.version;
  });
  (void)w.window->draw_now();
  sheet_seconds(state, w);
}
BENCHMARK(BM_ExportSheetMeasuring)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }
