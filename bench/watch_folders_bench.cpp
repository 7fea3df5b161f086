// Watch folders over two folders of 5,000 script files each, all imported already: a tick with nothing due
// against a full look-through of the same folders in the same run. Goal: the tick at most 1/1000 of the
// look-through, which lists and reads metadata but no file contents.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/scripts/watch_folders.h"
#include "benchmark_main.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;
using corvelin::app::scripts::ImportRecord;
using corvelin::app::scripts::WatchClock;
using corvelin::app::scripts::WatchFolders;

constexpr int kFiles = 5'000;

const fs::path& root() {
  static const fs::path path = fs::temp_directory_path() / fmt::format("corvelin-watch-bench-{}", ::getpid());
  return path;
}

const std::vector<fs::path>& folders() {
  static const std::vector<fs::path> made = [] {
    std::vector<fs::path> list = {root() / "One", root() / "Two"};
    for (const fs::path& folder : list) {
      fs::create_directories(folder);
      for (int f = 0; f < kFiles; ++f) std::ofstream(folder / fmt::format("script {:04}.md", f)) << "Hello there";
    }
    return list;
  }();
  return made;
}

// The record as it stands once every file was seen.
const ImportRecord& seen() {
  static const ImportRecord record = [] {
    ImportRecord r;
    for (const fs::path& folder : folders()) (void)app::scripts::scan(folder, r);
    return r;
  }();
  return record;
}

const WatchClock::time_point kStart = WatchClock::time_point{} + std::chrono::hours(1);

void BM_TickNothingDue(benchmark::State& state) {
  WatchFolders watch;
  watch.folders = folders();
  watch.record = seen();
  watch.record_path = root() / "imported-files.json";
  (void)watch.tick(kStart, root() / "Scripts");  // the first tick's look-through
  for (auto _ : state) {
    auto imported = watch.tick(kStart + std::chrono::seconds(1), root() / "Scripts");
    if (!imported.empty()) return state.SkipWithError("a tick with nothing due imported");
    benchmark::DoNotOptimize(imported);
  }
}
BENCHMARK(BM_TickNothingDue)->UseRealTime();

void BM_FullScanNothingNewYardstick(benchmark::State& state) {
  ImportRecord record = seen();
  for (auto _ : state) {
    for (const fs::path& folder : folders()) {
      auto files = app::scripts::scan(folder, record);
      if (!files.empty()) return state.SkipWithError("a look-through found something new");
      benchmark::DoNotOptimize(files);
    }
  }
}
BENCHMARK(BM_FullScanNothingNewYardstick)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return corvelin::bench::run_benchmarks(argc, argv, [] { return root(); });
}
