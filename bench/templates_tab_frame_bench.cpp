// One frame of the main window in the Editing room at 1340 x 860, scale 1, with the Library on Graphics →
// Templates: the built-in templates (the packs hold 7) and 60 saved ones in "My templates", every kit poster
// already in the posters folder. Goal: a median at most 1.5x that of BM_WindowFrame with the Library folded
// (BM_TemplatesFolded), in the same run; once a poster is known the cache answers without the file system.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "api/ops/graphics/template_library.h"
#include "app/editor/editor.h"
#include "app/library_tabs/posters/poster_cache.h"
#include "core/graphic_templates/pack_templates.h"
#include "editor_window.h"
#include "media/render/graphics/kit_style.h"
#include "ui/core/host_clock.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;
using app::library_tabs::Tab;

using ::bench::editor_window::BM_WindowFrame;

// 60 My templates, copies of the first built-in one under their own names, in an asset library of the
// benchmark's own: a test process (CORVELIN_TESTING, as under ctest) is refused the real one.
void save_templates() {
  const std::filesystem::path assets = std::filesystem::temp_directory_path() / "templates-tab-bench-assets";
  setenv("SV_ENGINE_ASSETS_ROOT", assets.c_str(), 1);
  auto library = TemplateLibrary::for_request(std::nullopt);
  if (!library || !library->list().empty()) return;
  for (int i = 0; i < 60; ++i) {
    graphic_templates::GraphicTemplate saved = packs::graphics().front();
    saved.name = fmt::format("Saved graphic {}", i + 1);
    saved.id = fmt::format("saved-graphic-{}", i + 1);
    saved.pack = "my";
    saved.saved_at = "2026-01-01T00:00:00Z";
    (void)library->write(saved, std::nullopt);
  }
}

struct TemplatesWindow : ::bench::editor_window::EditorWindow {
  explicit TemplatesWindow(bool folded) {
    save_templates();
    open_package();
    const std::filesystem::path posters = std::filesystem::temp_directory_path() / "templates-tab-bench-posters";
    h.with([&](Editor& e) {
      auto& cache = e.library_view.library.posters.emplace(posters, false);
      cache.set_kit(kit_style::KitStyle::create("--brand-accent: #F0562A;", {}));
      std::filesystem::create_directories(posters);
      const auto on_disk = [&](const graphic_templates::GraphicTemplate& graphic) {
        std::ofstream(posters / app::library_tabs::posters::kit_poster_name(graphic, cache.style()->css)) << "png";
      };
      for (const auto& graphic : packs::graphics()) on_disk(graphic);
      if (auto library = TemplateLibrary::for_request(std::nullopt)) {
        for (const GraphicTemplate* graphic : library->list()) on_disk(*graphic);
      }
      e.library_view.library.go_to(Tab::Graphics, "Templates", ui::host_now(), true);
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

void BM_TemplatesFolded(benchmark::State& state) {
  TemplatesWindow w(true);
  if (!w.open()) return state.SkipWithError("the editor did not open the package");
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_TemplatesFolded)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_TemplatesTabFrame(benchmark::State& state) {
  TemplatesWindow w(false);
  if (!w.open()) return state.SkipWithError("the editor did not open the package");
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_TemplatesTabFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }
