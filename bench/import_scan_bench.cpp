// Scanning an import folder of 10,000 small WAVs (made once by the bench). Goals, in one run: the second scan
// of the untouched folder at most 0.5x the first (unchanged files are not probed again), and the first scan at
// most 3x the yardstick: `find <folder> -type f -printf '%s %T@\n'` plus `ffprobe` of 100 of the files, the
// probing scaled to 10,000 files.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/sqlite_connection.h"
#include "assets/import_folders/import_folder_provider.h"
#include "assets/normalise/testing/sound_fixture_test_support.h"
#include "benchmark_main.h"

namespace {

using namespace corvelin;
namespace fs = std::filesystem;

constexpr int kFiles = 10'000;
constexpr int kProbed = 100;

const fs::path& scratch() {
  static const fs::path folder =
      fs::temp_directory_path() / ("corvelin-import-scan-bench-" + std::to_string(::getpid()));
  return folder;
}

// The folder of WAVs, in 100 subfolders of 100, made on first use.
const fs::path& folder() {
  static const fs::path made = [] {
    const fs::path root = scratch() / "Sounds";
    for (int i = 0; i < kFiles; ++i) {
      const fs::path sub = root / ("set " + std::to_string(i / 100));
      if (i % 100 == 0) fs::create_directories(sub);
      testing_assets::pcm16_wav(sub / ("hit-" + std::to_string(i) + ".wav"), 1, 8000, 800, 0.25f);
    }
    return root;
  }();
  return made;
}

// A fresh catalogue with the folder registered as "f".
std::shared_ptr<AssetCatalog> fresh_catalogue(int run) {
  const fs::path file = scratch() / ("catalog-" + std::to_string(run)) / "catalog.sqlite";
  fs::remove_all(file.parent_path());
  auto opened = AssetCatalog::create(file);
  if (!opened) std::abort();
  auto connection = SQLiteConnection::create(file.string());
  if (!connection ||
      !connection->run("INSERT INTO import_folders (id, path, name, added_at) VALUES ('f', ?, 'Sounds', 0)",
                       {SQLValue::text(folder().string())}))
    std::abort();
  return std::move(opened).value();
}

AssetCatalogImportFolderRecord record() {
  return AssetCatalogImportFolderRecord::create("f", folder().string(), "Sounds");
}

void BM_FirstScan(benchmark::State& state) {
  folder();
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ImportFolderProvider provider(fresh_catalogue(run++));
    state.ResumeTiming();
    auto report = provider.scan(record());
    if (!report || report->added != kFiles) state.SkipWithError("the first scan didn't add every file");
  }
}
BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SecondScan(benchmark::State& state) {
  folder();
  ImportFolderProvider provider(fresh_catalogue(100));
  if (!provider.scan(record())) state.SkipWithError("the first scan failed");
  for (auto _ : state) {
    auto report = provider.scan(record());
    if (!report || report->unchanged != kFiles) state.SkipWithError("the second scan changed files");
  }
}
BENCHMARK(BM_SecondScan)->Unit(benchmark::kMillisecond)->Iterations(3);

// The yardstick: listing sizes and times with find, and probing 100 files with ffprobe, scaled to every file.
void BM_FindAndProbeYardstick(benchmark::State& state) {
  const std::string root = folder().string();
  const std::string find = "find '" + root + "' -type f -printf '%s %T@\\n' > /dev/null";
  std::string probe;
  for (int i = 0; i < kProbed; ++i) {
    probe += "ffprobe -v quiet -show_format '" + root + "/set " + std::to_string(i / 100) + "/hit-" +
             std::to_string(i) + ".wav' > /dev/null; ";
  }
  for (auto _ : state) {
    if (std::system(find.c_str()) != 0) state.SkipWithError("find failed");
    const auto start = std::chrono::steady_clock::now();
    if (std::system(probe.c_str()) != 0) state.SkipWithError("ffprobe failed");
    const double probing = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["probing_scaled_s"] = probing * (kFiles / kProbed);
  }
}
BENCHMARK(BM_FindAndProbeYardstick)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return scratch(); });
}
