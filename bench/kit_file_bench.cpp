// A kit file of 200 MB of fonts and pictures: exporting it against Debian's `zip -0 -r -q` of the same
// folder, and importing it against `unzip -q` of that archive. The goal is at most 1.3 times either tool.
// The tools come from Debian's zip and unzip packages; without them their benchmarks are skipped.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "api/kits/kit_export.h"
#include "api/kits/kit_import.h"
#include "api/kits/kit_library.h"

namespace {

namespace fs = std::filesystem;
using corvelin::KitLibrary;

// Writes one 200 MB kit to disk and times four jobs on it: our export and import, and the system
// tools doing the same work. The folder path, the kit and the exported archive are function-local
// statics, each made on first use and then shared: exported() calls library(), which writes below
// root(). The process id in the folder's name keeps two simultaneous runs apart. Scratch files
// belong under root(), because main removes that folder after the last benchmark.
const fs::path& root() {
  static const fs::path path = fs::temp_directory_path() / ("corvelin-kit-file-bench-" + std::to_string(::getpid()));
  return path;
}

// 40 files of 5 MB in fonts/ and images/, bytes that don't repeat within a file.
const KitLibrary& library() {
  static const KitLibrary kits = [] {
    KitLibrary made(root() / "mine" / "kits");
    const fs::path version = made.version_folder("bench", 1);
    fs::create_directories(version / "fonts");
    fs::create_directories(version / "images");
    const std::string manifest = R"({"id":"bench","name":"Bench","version":1})";
    std::ofstream(made.kit_folder("bench") / "kit.json") << manifest;
    std::ofstream(version / "kit.json") << manifest;
    std::string block(5 << 20, '\0');
    // The state runs on from file to file, so no two files are alike: 40 * 5,242,880 is about 210
    // million steps, below the generator's period of 2^32. The top byte is taken because the
    // lowest one would repeat every 256 steps.
    std::uint32_t state = 12345;
    for (int i = 0; i < 40; ++i) {
      for (auto& c : block) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
      }
      const fs::path file = version / (i % 2 ? "fonts" : "images") / fmt::format("file-{:02}.bin", i);
      std::ofstream(file, std::ios::binary).write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return made;
  }();
  return kits;
}

bool have(const char* tool) { return ::access(tool, X_OK) == 0; }

const fs::path& exported() {
  // A failed export gives an empty path, and being static it is not retried. The file has its own
  // name so that BM_ExportKit, which writes out.nimbrellokit, leaves it alone.
  static const fs::path file = [] {
    auto done = corvelin::kits::export_kit(library(), "bench", 1, root() / "exported.nimbrellokit");
    return done ? fs::path(*done->path) : fs::path();
  }();
  return file;
}

void BM_ExportKit(benchmark::State& state) {
  for (auto _ : state) {
    auto done = corvelin::kits::export_kit(library(), "bench", 1, root() / "out.nimbrellokit");
    if (!done) state.SkipWithError(done.error().message.c_str());
  }
}
// Wall-clock time, since the yardsticks work in child processes whose CPU time this process's
// clock would miss.
BENCHMARK(BM_ExportKit)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ZipStoredYardstick(benchmark::State& state) {
  if (!have("/usr/bin/zip")) {
    state.SkipWithError("zip is missing (Debian's zip package)");
    return;
  }
  // The old archive goes first because zip would update an existing one instead of starting
  // afresh. A failure in any step of the chain gives a non-zero status.
  const std::string command =
      fmt::format("cd '{}' && rm -f '{}' && zip -0 -r -q '{}' .", library().version_folder("bench", 1).string(),
                  (root() / "out.zip").string(), (root() / "out.zip").string());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("zip failed");
  }
}
BENCHMARK(BM_ZipStoredYardstick)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ImportKit(benchmark::State& state) {
  const fs::path file = exported();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(root() / "theirs");
    state.ResumeTiming();
    auto done = corvelin::kits::import_kit(KitLibrary(root() / "theirs" / "kits"), file, false);
    if (!done) state.SkipWithError(done.error().message.c_str());
  }
}
BENCHMARK(BM_ImportKit)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_UnzipYardstick(benchmark::State& state) {
  if (!have("/usr/bin/unzip")) {
    state.SkipWithError("unzip is missing (Debian's unzip package)");
    return;
  }
  const fs::path file = exported();
  const fs::path into = root() / "unzipped";
  const std::string command = fmt::format("unzip -q '{}' -d '{}'", file.string(), into.string());
  for (auto _ : state) {
    state.PauseTiming();
    // With files left from the last round, unzip would stop to ask about overwriting them.
    fs::remove_all(into);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  }
}
BENCHMARK(BM_UnzipYardstick)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(root(), ignored);
  return 0;
}
