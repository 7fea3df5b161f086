// The kit watch's quiet tick: the open project follows a kit whose folder is watched, nothing changed since the
// last tick, and the editor's poll asks again, as it does on every tick. Goal: a median at most 0.01x
// BM_WindowFrame (the toolkit's 2,000-element window, drawn the same way in this run), so the watch never shows
// in a poll.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "api/kits/kit_library.h"
#include "app/kit_editor/kit_watch.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "text_bench_main.h"
#include "ui_frame_view.h"

namespace {

using namespace corvelin;
namespace fs = std::filesystem;

struct Library {
  Library() {
    char pattern[] = "/tmp/kit-watch-bench-XXXXXX";
    root = ::mkdtemp(pattern);
    KitLibrary library(root / "kits");
    KitDraft draft;
    draft.name = "Acme";
    auto written = library.write(draft, std::nullopt);
    if (!written) std::abort();
    id = written->manifest.id;
    // A kit tree with some depth: every folder is watched.
    for (int i = 0; i < 50; ++i)
      fs::create_directories(library.kit_folder(id) / "versions" / "1" / "extra" / std::to_string(i));
  }
  ~Library() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
  std::string id;
};

void BM_QuietFollow(benchmark::State& state) {
  const Library library;
  app::kit_editor::KitWatch watch;
  watch.library = KitLibrary(library.root / "kits");
  Project project = Project::create("Talk");
  const KitRef link{library.id, "Acme", 1, KitRef::pinned_path(library.id, 1), {}, "", std::nullopt};
  project.metadata[std::string(kKitMetadataKey)] = link.metadata_value();
  for (int i = 0; i < 40; ++i) project.metadata["note." + std::to_string(i)] = std::string(200, 'x');
  (void)watch.follow(&project);
  if (!watch.watcher) state.SkipWithError("the kit's folder is not watched");
  for (auto _ : state) benchmark::DoNotOptimize(watch.follow(&project));
}
BENCHMARK(BM_QuietFollow)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

void BM_WindowFrame(benchmark::State& state) {
  bench::ui_frame::BenchWindow w;
  for (auto _ : state) (void)w.window->draw_now();
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) { return bench::run_text_benchmarks(argc, argv); }
