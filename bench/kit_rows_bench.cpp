// The Brands tab's kit list: rows over a library of 50 kits, each with 20 recorded projects still on it, against
// reading those 50 kits' latest versions alone in the same run. Goal: rows at most 3x the reads.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "api/kits/kit_draft.h"
#include "api/kits/kit_library.h"
#include "app/kit_editor/kit_rows.h"
#include "benchmark_main.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "core/params/param_value.h"
#include "core/project_store/project_file.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;

constexpr int kKits = 50;
constexpr int kUses = 20;

const fs::path& root() {
  static const fs::path path = fs::temp_directory_path() / fmt::format("corvelin-kit-rows-bench-{}", ::getpid());
  return path;
}

struct Library {
  KitLibrary kits{root() / "kits"};
  std::vector<std::string> ids;
};

// Kits with a few colours each, and 20 saved projects on every kit recorded in its uses.
const Library& library() {
  static const Library made = [] {
    Library library;
    for (int k = 0; k < kKits; ++k) {
      KitDraft draft;
      draft.name = fmt::format("Kit {:02}", (k * 37) % kKits);
      draft.tokens["brand.accent"] = ParamValue::string(fmt::format("#{:06X}", k * 4099));
      draft.tokens["type.heading"] = ParamValue::string("Inter");
      auto written = library.kits.write(draft, std::nullopt);
      if (!written) continue;
      const std::string id = written->manifest.id;
      library.ids.push_back(id);
      for (int u = 0; u < kUses; ++u) {
        Project project = Project::create(fmt::format("Talk {}-{}", k, u));
        const KitRef link{id, id, 1, KitRef::pinned_path(id, 1), {}, "", std::nullopt};
        project.metadata[std::string(kKitMetadataKey)] = link.metadata_value();
        const fs::path file = root() / "projects" / project.name / (project.name + ".vantle");
        fs::create_directories(file.parent_path());
        if (!ProjectFile::save(project, 1, file)) continue;
        (void)library.kits.record_use(id, 1, project.name, file.string());
      }
    }
    // A person's projects were saved a while before the list is drawn; files still within the file system's
    // clock tick are read again on every call.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    return library;
  }();
  return made;
}

void BM_KitRows(benchmark::State& state) {
  const Library& kits = library();
  for (auto _ : state) {
    auto listed = app::kit_editor::rows(kits.kits, nullptr);
    if (listed.size() != kits.ids.size()) return state.SkipWithError("a kit is missing from the rows");
    benchmark::DoNotOptimize(listed);
  }
}
BENCHMARK(BM_KitRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadLatestVersionsYardstick(benchmark::State& state) {
  const Library& kits = library();
  for (auto _ : state) {
    for (const std::string& id : kits.ids) {
      auto latest = kits.kits.read(id, std::nullopt);
      if (!latest) return state.SkipWithError(latest.error().message.c_str());
      benchmark::DoNotOptimize(latest);
    }
  }
}
BENCHMARK(BM_ReadLatestVersionsYardstick)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return root(); });
}
