// One frame of the main window in the Editing room at 1340 x 860, scale 1, with the Library on Graphics →
// Icons showing 300 catalogue tiles, each with its thumbnail already fetched (one small PNG they share).
// Goal: a median at most 2x that of BM_WindowFrame in the same run. A frame in which nothing changed asks for
// no thumbnail: the counter "asked" (thumbnail fetches begun over all frames) stays 0.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <QImage>

#include "app/editor/editor.h"
#include "app/library_tabs/online/online_assets.h"
#include "assets/library/asset_library.h"
#include "editor_window.h"
#include "ui/core/host_clock.h"
#include "ui/window/window.h"

namespace {

using namespace corvelin;
using app::editor::Editor;
using app::library_tabs::Tab;
namespace online = app::library_tabs::online;

using ::bench::editor_window::BM_WindowFrame;

struct OnlineWindow : ::bench::editor_window::EditorWindow {
  OnlineWindow() {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "online-tab-bench";
    std::filesystem::create_directories(root);
    const std::filesystem::path picture = root / "thumb.png";
    QImage white(48, 48, QImage::Format_ARGB32);
    white.fill(Qt::white);
    white.save(QString::fromStdString(picture.string()), "PNG");
    open_package([&](Editor& e) {
      e.library_view.online_library_slot.open = [root]() -> Result<std::shared_ptr<AssetLibrary>, std::string> {
        AssetLibraryOptions options;
        options.providers = std::vector<std::shared_ptr<AssetProvider>>{};
        options.previews = root / "previews";
        auto made = AssetLibrary::create(root / "library", std::move(options));
        if (!made) return unexpected(made.error().to_string());
        return std::move(made).value();
      };
      e.library_view.library.go_to(Tab::Graphics, "Icons", ui::host_now(), true);
    });
    show();
    settle();
    // The catalogue's own answer has landed; 300 tiles take its place, every picture fetched.
    h.with([&](Editor& e) {
      std::vector<online::Tile> tiles;
      for (int i = 0; i < 300; ++i) {
        Asset asset =
            Asset::create("iconify", fmt::format("set:icon-{}", i), AssetKind::icon, fmt::format("Icon {}", i));
        e.library_view.online->thumbnails.map.insert_or_assign(asset.id,
                                                               online::Thumbnail{online::Thumbnail::Ready{picture}});
        tiles.push_back(online::Tile{std::move(asset), "Iconify"});
      }
      (void)e.library_view.online->search.finish_catalogue(e.library_view.online->search.generation, std::move(tiles));
      e.library_view.library.marker_started.reset();
      e.library_view.library.fold_start.reset();
    });
    settle();
  }

  bool open() {
    return h.with([](Editor& e) { return e.state.is_open(); });
  }
  std::uint64_t fetching() {
    return h.with(
        [](Editor& e) { return e.library_view.online->thumbnails.in_flight + e.library_view.online->seen->size(); });
  }
};

BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_OnlineTabFrame(benchmark::State& state) {
  OnlineWindow w;
  if (!w.open()) return state.SkipWithError("the editor did not open the package");
  std::uint64_t asked = 0;
  for (auto _ : state) {
    (void)w.window->draw_now();
    asked += w.fetching();
  }
  state.counters["asked"] = static_cast<double>(asked);
}
BENCHMARK(BM_OnlineTabFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return ::bench::editor_window::run_editor_benchmarks(argc, argv); }
