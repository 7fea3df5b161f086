// The start view's card read: library::read_cards over 1,000 packages (every tenth one's project file
// unreadable) against title_of plus thumbnail called over the same packages in one loop, in the same run.
// Goal: at most 1.5x the loop.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/library/library_actions.h"

namespace {

namespace fs = std::filesystem;
namespace library = corvelin::app::library;

constexpr int kPackages = 1000;

const std::vector<fs::path>& packages() {
  static const std::vector<fs::path> made = [] {
    const fs::path root = fs::temp_directory_path() / "manage-cards-bench";
    fs::remove_all(root);
    std::vector<fs::path> paths;
    for (int n = 0; n < kPackages; ++n) {
      const fs::path package = root / fmt::format("Talk {:04}.scrivala", n);
      fs::create_directories(package);
      std::ofstream(package / "project.json")
          << (n % 10 == 0 ? std::string("{ not json") : fmt::format(R"({{"title":"Weekly talk {}"}})", n));
      paths.push_back(package);
    }
    return paths;
  }();
  return made;
}

void BM_ReadCards(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(library::read_cards(packages()));
}
BENCHMARK(BM_ReadCards)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TitleAndThumbnailLoop(benchmark::State& state) {
  for (auto _ : state) {
    for (const fs::path& package : packages()) {
      benchmark::DoNotOptimize(library::title_of(package));
      benchmark::DoNotOptimize(library::thumbnail(package));
    }
  }
}
BENCHMARK(BM_TitleAndThumbnailLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
