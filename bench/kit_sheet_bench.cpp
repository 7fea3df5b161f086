// The main window at 1340 x 860, scale 1, with the kit editor sheet open on a saved kit with many pending
// changes: one frame (goal: a median at most 1.5x BM_WindowFrame's in the same run), and one step of a value
// bar's drag (the pointer move over the sheet, the value, the setter and the frame it asks for; goal: under
// one frame at 60 Hz, 16.7 ms).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "api/kits/kit_library.h"
#include "app/editor/editor.h"
#include "app/kit_editor/brands_actions.h"
#include "editor_window.h"
#include "ui/input/platform_input.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;
using ::bench::editor_window::BM_WindowFrame;

struct KitSheetWindow : ::bench::editor_window::EditorWindow {
  KitSheetWindow() {
    h.home().set("SV_ENGINE_ASSETS_ROOT", (h.home().root() / "assets").string());
    open_package();
    h.with([&](Editor& e) {
      e.show_first_run = false;
      const KitLibrary library(h.home().root() / "assets" / "kits");
      KitDraft draft;
      draft.name = "Harbor";
      auto written = library.write(draft, std::nullopt);
      if (!written) return 0;
      app::kit_editor::edit_kit(e.kit_editor.brands, library, written->manifest.id, nullptr);
      if (!e.kit_editor.brands.sheet) return 0;
      app::kit_editor::KitEditor& sheet = *e.kit_editor.brands.sheet;
      const char* colours[] = {"brand.accent", "brand.background", "brand.surface", "brand.text"};
      for (const char* token : colours) (void)sheet.set_token(token, "#2255DD");
      (void)sheet.set_token("motion.speed", "1.5");
      // Only the kit's own headings count as direction lines, so the rest of the forty lines are colours
      // the kit did not have.
      for (const char* heading : {"Pace", "Cuts", "Fillers", "Music"}) sheet.set_direction(heading, "Brisk and plain.");
      for (int i = 0; i < 32; ++i) (void)sheet.set_token(fmt::format("brand.extra{}", i + 1), "#33AA55");
      sheet.set_name("Harbor Two");
      return 0;
    });
    show();
    settle();
    changes =
        h.with([](Editor& e) { return e.kit_editor.brands.sheet ? e.kit_editor.brands.sheet->changes().size() : 0; });
  }

  bool open() {
    return h.with([](Editor& e) { return e.kit_editor.brands.sheet.has_value(); });
  }

  std::size_t changes = 0;
};

BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_KitSheetFrame(benchmark::State& state) {
  KitSheetWindow w;
  if (!w.open()) return state.SkipWithError("the kit editor did not open");
  for (auto _ : state) (void)w.window->draw_now();
  state.counters["change_lines"] = static_cast<double>(w.changes);
}
BENCHMARK(BM_KitSheetFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_KitBarDragStep(benchmark::State& state) {
  KitSheetWindow w;
  if (!w.open()) return state.SkipWithError("the kit editor did not open");
  w.h.with([](Editor& e) {
    (*e.marks)["kit-bar-speed"] = ui::Bounds{{400, 300}, {300, 18}};
    e.kit_editor.brands.bar_drag =
        app::kit_editor::BarDrag{"speed", 0.25, 4,
                                 std::make_shared<const std::function<void(app::kit_editor::KitEditor&, double)>>(
                                     [](app::kit_editor::KitEditor& sheet, double v) {
                                       (void)sheet.set_token("motion.speed", fmt::format("{:.2f}", v));
                                     })};
    return 0;
  });
  float x = 400;
  for (auto _ : state) {
    x = x >= 700 ? 400 : x + 7;
    (void)w.window->dispatch(ui::MouseMoveEvent{{x, 200}, ui::MouseButton::left, {}});
    (void)w.window->draw_now();
  }
}
BENCHMARK(BM_KitBarDragStep)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }
