// One frame of the main window with the Settings dialog open on the Library and storage page with "cache"
// typed in its search, a project open, at 1340 x 860, scale 1: the editor's render with the dialog (the search
// over every row and shortcut, the body's rows and their controls, rebuilt every frame), layout, prepaint and
// paint. Goal: a median at most 2x that of BM_WindowFrame, the toolkit's 2,000-element window drawn the same
// way in this run.

#include <benchmark/benchmark.h>

#include "app/editor/editor.h"
#include "app/editor/settings/settings_dialog.h"
#include "editor_window.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;

using ::bench::editor_window::BM_WindowFrame;

struct SettingsWindow : ::bench::editor_window::EditorWindow {
  SettingsWindow() {
    open_package();
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      app::editor::toggle_settings(e, nullptr, cx);
      app::editor::settings_show(e, app::settings_dialog::SettingsPage::library, cx);
      app::editor::settings_set_query(e, "cache", cx);
    });
    show();
    settle();
    settle();
  }

  bool showing() {
    return h.with([](Editor& e) { return e.marks->contains("settings-dialog") && e.settings_ui.sizes.size() >= 2; });
  }
};

BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_SettingsFrame(benchmark::State& state) {
  SettingsWindow w;
  if (!w.showing()) return state.SkipWithError("the Settings dialog did not open measured");
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_SettingsFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }
