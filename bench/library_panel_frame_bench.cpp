// One frame of the main window in the Editing room at 1340 x 860, scale 1, with the Library on Media's All for a
// project of 500 media files and 100 takes, and a two-word query over a 50,000-word transcript, so the said
// places are searched on every frame. Goal: a median at most 1.5x that of BM_EditingRoomFolded, the same room
// with the Library folded, in the same run. BM_LibraryStill counts the frames a still panel asks for after it
// settled, per 100 ms tick ("frames_asked"): 0.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/transcript/words.h"
#include "core/model/project.h"
#include "editor_window.h"
#include "ui/core/host_clock.h"
#include "ui/window/frame_hook.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;
using app::library_tabs::Tab;

using ::bench::editor_window::BM_WindowFrame;

// The open project widened to 500 files (100 of them takes' cameras) and 50,000 heard words.
void widen(Editor& e) {
  app::editor::OpenProject* open = e.state.open_project();
  if (!open || !open->snapshot) return;
  auto project = std::make_shared<Project>(*open->snapshot);
  for (int i = 0; i < 500; ++i) {
    const bool take = i < 100;
    MediaItem item = MediaItem::with_id(fmt::format("med_{:08d}", i), fmt::format("media/file-{}.mov", i),
                                        MediaKind::video, take ? MediaRole::camera : MediaRole::broll);
    if (take) item.takeID = fmt::format("take-{}", i);
    item.hasVideo = true;
    project->media.push_back(std::move(item));
  }
  open->snapshot = project;
  auto words = std::make_shared<app::transcript::Words>();
  static const char* kSaid[] = {"so", "today", "we", "look", "at", "the", "new", "library", "panel", "again"};
  for (int i = 0; i < 50'000; ++i) {
    app::transcript::Word word;
    word.text = std::make_shared<const std::string>(kSaid[i % 10]);
    word.start = Time::from_seconds(i * 0.3);
    word.end = Time::from_seconds(i * 0.3 + 0.2);
    words->words.push_back(std::move(word));
  }
  open->transcript.words = words;
}

struct LibraryWindow : ::bench::editor_window::EditorWindow {
  explicit LibraryWindow(bool folded) {
    open_package();
    h.with([folded](Editor& e) {
      widen(e);
      e.library_view.library.go_to(Tab::Media, "All", ui::host_now(), true);
      e.library_view.library.query = "library pan";
      e.library_view.library.folded = folded;
    });
    show();
    settle();
    h.with([](Editor& e) {
      e.library_view.library.marker_started.reset();
      e.library_view.library.fold_start.reset();
    });
    settle();
  }

  bool open() {
    return h.with([](Editor& e) { return e.state.is_open(); });
  }
};

BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_EditingRoomFolded(benchmark::State& state) {
  LibraryWindow w(true);
  if (!w.open()) return state.SkipWithError("the editor did not open the package");
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_EditingRoomFolded)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_LibraryPanelFrame(benchmark::State& state) {
  LibraryWindow w(false);
  if (!w.open()) return state.SkipWithError("the editor did not open the package");
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_LibraryPanelFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_LibraryStill(benchmark::State& state) {
  LibraryWindow w(false);
  if (!w.open()) return state.SkipWithError("the editor did not open the package");
  // Time passes as the application's loop lets it; any frame the panel asked for is drawn and counted.
  const std::uint64_t before = ui::frames_drawn();
  std::int64_t ticks = 0;
  for (auto _ : state) {
    w.h.advance(std::chrono::milliseconds(100));
    ++ticks;
  }
  state.counters["frames_asked"] =
      ticks > 0 ? static_cast<double>(ui::frames_drawn() - before) / static_cast<double>(ticks) : 0;
}
BENCHMARK(BM_LibraryStill)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }
