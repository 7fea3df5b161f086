// Relinking searches a folder tree by name: one walk, whatever the number of missing items, and a second
// look only at entries named like one of them. Goal, in the same run: a search for 20 missing items over
// 100,000 files in 2,000 folders within 2x of `find TREE -type f` over the same tree.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "api/media_intake/relink.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;

struct Tree {
  fs::path dir = fs::temp_directory_path() / ("corvelin-relink-bench-" + std::to_string(::getpid()));
  std::vector<MediaItem> missing;

  Tree() {
    for (int folder = 0; folder < 2000; ++folder) {
      const fs::path here = dir / fmt::format("shoot {:02}", folder / 100) / fmt::format("card {:04}", folder);
      fs::create_directories(here);
      for (int file = 0; file < 50; ++file) std::ofstream(here / fmt::format("C{:04}_{:02}.MOV", folder, file));
    }
    for (int i = 0; i < 20; ++i) {
      const int folder = i * 97 % 2000;
      missing.push_back(MediaItem::with_id(fmt::format("med_{:04}", i), fmt::format("old/c{:04}_{:02}.mov", folder, i),
                                           MediaKind::video, MediaRole::camera));
    }
  }
  ~Tree() { fs::remove_all(dir); }
};

const Tree& tree() {
  static const Tree t;
  return t;
}

void BM_FindTypeF(benchmark::State& state) {
  const std::string command = fmt::format("find '{}' -type f > /dev/null", tree().dir.string());
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("find failed");
}

void BM_RelinkSearch(benchmark::State& state) {
  const project_folder::ProjectFolder folder = project_folder::ProjectFolder::create(tree().dir / "project");
  for (auto _ : state) {
    const auto found = media_relinker::search(tree().missing, {tree().dir}, folder);
    if (found.matches.size() != tree().missing.size()) state.SkipWithError("not every item was found");
    benchmark::DoNotOptimize(found);
  }
}

BENCHMARK(BM_FindTypeF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelinkSearch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
