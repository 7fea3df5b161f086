// Finding a saved template by its display name among 500 My templates. The yardstick is one listing of the
// folder's template names (template_slugs). Goal: a lookup with a warm cache at most 2x the yardstick of the same
// run, since only the files' stamps are read; the cold lookup, which reads every template, is recorded too. Not met
// yet: a lookup stamps three files a folder besides the listing's own look at graphic.json (about 3.3x).

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "api/ops/graphics/template_cache.h"
#include "api/ops/graphics/template_library.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/json/writer.h"

namespace {

using namespace corvelin;
namespace fs = std::filesystem;

constexpr int kTemplates = 500;

struct Library {
  fs::path folder = fs::temp_directory_path() / ("corvelin-template-bench-" + std::to_string(::getpid()));
  fs::path root = folder / "templates";

  Library() {
    graphic_templates::GraphicTemplate t = *packs::graphic("lower-third");
    t.poster.image.reset();
    for (int i = 0; i < kTemplates; ++i) {
      t.name = "Template " + std::to_string(i);
      const fs::path slug = root / ("template-" + std::to_string(i));
      fs::create_directories(slug);
      std::ofstream(slug / "graphic.json") << to_pretty(t.file_json());
      std::ofstream(slug / "composition.html") << t.composition;
    }
  }
  ~Library() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Library& library() {
  static Library l;
  return l;
}

void BM_ListTemplateFolders(benchmark::State& state) {
  Library& l = library();
  for (auto _ : state) benchmark::DoNotOptimize(templates::template_slugs(l.root));
}
BENCHMARK(BM_ListTemplateFolders)->Unit(benchmark::kMillisecond);

void BM_FindByNameWarm(benchmark::State& state) {
  Library& l = library();
  const std::string name = "template " + std::to_string(kTemplates - 1);
  if (!templates::find_in(name, l.folder.string())) return state.SkipWithError("not found");
  for (auto _ : state) benchmark::DoNotOptimize(templates::find_in(name, l.folder.string()));
}
BENCHMARK(BM_FindByNameWarm)->Unit(benchmark::kMillisecond);

void BM_FindByNameCold(benchmark::State& state) {
  Library& l = library();
  const std::string name = "template " + std::to_string(kTemplates - 1);
  for (auto _ : state) {
    state.PauseTiming();
    for (const std::string& slug : templates::template_slugs(l.root)) templates::forget(l.root / slug);
    state.ResumeTiming();
    benchmark::DoNotOptimize(templates::find_in(name, l.folder.string()));
  }
}
BENCHMARK(BM_FindByNameCold)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
