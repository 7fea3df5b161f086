// Duplicating a project package against the system's own copy of the same folder: a 1 GiB package of
// 200 files (recordings and the engine's state) copied by the library's duplicate and by
// `cp -a --reflink=auto` in the same run. Where the file system shares blocks both clone; elsewhere both
// copy bytes, and the duplicate should stay within 1.2x of cp.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/library/library_actions.h"
#include "format/package/prompter_project.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 200;
constexpr std::size_t kFileBytes = (std::size_t{1} << 30) / kFiles;

struct Fixture {
  fs::path root = fs::temp_directory_path() / ("corvelin-duplicate-bench-" + std::to_string(::getpid()));
  fs::path library = root / "Projects";
  fs::path package = library / "Talk.scrivala";

  Fixture() {
    fs::create_directories(package);
    write_metadata();
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
    for (int f = 0; f < kFiles; ++f) {
      const fs::path file = package / "recordings" / ("rec-" + std::to_string(f / 20)) / ("part" + std::to_string(f));
      fs::create_directories(file.parent_path());
      std::ofstream out(file, std::ios::binary);
      for (std::size_t written = 0; written < kFileBytes; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), kFileBytes - written)));
    }
    // The package written back before anything is timed, so neither side pays for its write-back.
    ::sync();
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  void write_metadata() const {
    corvelin::format::PrompterProjectMetadata metadata{.id = corvelin::format::Uuid::new_v4(), .title = "Talk"};
    (void)corvelin::format::PrompterProjectStore::write(metadata, package);
  }

  // Every copy beside the package, so the next round starts from the same folder.
  void clear_copies() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(library, ignored))
      if (entry.path() != package) fs::remove_all(entry.path(), ignored);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_Duplicate(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto copy = corvelin::app::library::duplicate(f.package);
    if (!copy) return state.SkipWithError(copy.error().c_str());
    state.PauseTiming();
    f.clear_copies();
    ::sync();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (std::int64_t{1} << 30));
}
BENCHMARK(BM_Duplicate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SystemCopy(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string command =
      "cp -a --reflink=auto '" + f.package.string() + "' '" + (f.library / "Talk copy.scrivala").string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("cp failed");
    state.PauseTiming();
    f.clear_copies();
    ::sync();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (std::int64_t{1} << 30));
}
BENCHMARK(BM_SystemCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
