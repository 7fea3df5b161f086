// One frame of the main window in the Recording room at "full" with the script rack's Devovoru tab shown, every
// section open and voice follow on; and the same room on the Script tab with a vault of 2,000 scripts and its
// list open. Goals: the tab at most 1.5x, the vault at most 2x the median of BM_WindowFrame, the toolkit's
// 2,000-element window drawn the same way in this run.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/record/rack_sections.h"
#include "editor_window.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;

using ::bench::editor_window::BM_WindowFrame;

struct RackWindow : ::bench::editor_window::EditorWindow {
  explicit RackWindow(app::record::RackTab tab) {
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      e.settings.permissionsWalkShown = true;
      e.show_first_run = false;
      e.room = app::editor::Room::recording;
      e.rec_room.level = app::record::ControlLevel::full;
      e.rec_room.rack_tab = tab;
      for (const char* title : {"Guides", "Effects", "Behind the script", "Follow my voice"}) {
        app::record::flip_section(e.rec_room, title);
      }
      e.prompter.voice.on = true;
      e.prompter.settings.overlay.mode = prompter::OverlayMode::capture;
      e.prompter.settings.overlay.layout = prompter::OverlayLayout::sideBySide;
      for (int i = 0; i < 2000; ++i) {
        e.scripts.mine.push_back(format::Script{.id = format::Uuid::new_v4(),
                                                .friendly_name = fmt::format("Script number {}", i),
                                                .chapters = {"Intro", "Body", "Close"},
                                                .index = i});
      }
      e.script_list_open = true;
      e.scripts.open = app::scripts::OpenScript{e.scripts.mine[1000].id};
      e.scripts.open->text = "Intro\n---\nBody\n---\nClose";
      cx.notify();
    });
    show();
    settle();
    (void)window->draw_now();
  }
  bool drew(const char* mark) {
    return h.with([&](Editor& e) { return e.marks->count(mark) > 0; });
  }
};

BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_PrompterTabFrame(benchmark::State& state) {
  RackWindow w(app::record::RackTab::prompter);
  if (!w.drew("prompter-voice-matching-up")) return state.SkipWithError("the tab did not draw voice follow's rows");
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_PrompterTabFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_ScriptVaultFrame(benchmark::State& state) {
  RackWindow w(app::record::RackTab::script);
  if (!w.drew("script-row-0")) return state.SkipWithError("the panel did not draw the list");
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_ScriptVaultFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }
