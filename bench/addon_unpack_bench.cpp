// Unpacking a renderer add-on part: a generated package of 20,000 files (200 MB) as a .tar.gz, unpacked by
// our tar reader behind gzip against `tar -xzf` of the same archive, both in each iteration on a warm cache.
// The figure is tar's time over ours (goal: at least 0.8).

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "media/graphics_cache/addon/gunzip.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin::graphics_cache::addon;

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100;
// Sizes run from 5,000 to 14,999 bytes, so 200 folders of 100 files come to about 200 MB.
constexpr std::size_t kAverageFile = 10'000;

// Everything made here lies under this one folder, named after the process, so runs don't collide
// and one removal clears it.
const fs::path& root() {
  static const fs::path path = fs::temp_directory_path() / ("corvelin-addon-unpack-" + std::to_string(::getpid()));
  return path;
}

// package/<folder>/<file>: sizes spread around the average, bytes of a fast generator that gzip barely shrinks.
fs::path make_archive() {
  const fs::path tree = root() / "tree";
  // The seed must not be zero, since the xorshift below would then stay at zero. Being fixed, it
  // gives the same files in each run.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::string bytes;
  for (int f = 0; f < kFolders; ++f) {
    const fs::path folder = tree / "package" / fmt::format("lib{:03}", f);
    fs::create_directories(folder);
    for (int i = 0; i < kFilesPerFolder; ++i) {
      const std::size_t size = kAverageFile / 2 + (state >> 40) % kAverageFile;
      bytes.resize(size);
      for (std::size_t at = 0; at < size; ++at) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Only 64 of the 256 byte values occur, six bits of content in eight, so gzip can save
        // about a quarter.
        bytes[at] = static_cast<char>(state & 0x3F);  // some redundancy, as code has
      }
      std::ofstream(folder / fmt::format("file{:03}.js", i), std::ios::binary)
          .write(bytes.data(), static_cast<std::streamsize>(size));
    }
  }
  const fs::path archive = root() / "package.tgz";
  // With -C the entry names start at "package" and not at the temporary folder. A failed command
  // gives an empty path, which the caller checks.
  if (std::system(fmt::format("tar -czf '{}' -C '{}' package", archive.string(), tree.string()).c_str()) != 0)
    return {};
  fs::remove_all(tree);
  return archive;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void UnpackAgainstTar(benchmark::State& state) {
  const fs::path archive = make_archive();
  if (archive.empty()) {
    state.SkipWithError("tar couldn't make the archive");
    return;
  }
  const fs::path ours_folder = root() / "ours";
  const fs::path tar_folder = root() / "tar";
  const std::string tar_command = fmt::format("tar -xzf '{}' -C '{}'", archive.string(), tar_folder.string());
  // Each entry is written under its own path, so both sides unpack the whole archive.
  const EntryFilter filter = [](const TarEntry& entry) -> EntryAction { return {EntryAction::Write{entry.path}}; };
  double ours_total = 0, tar_total = 0;
  for (auto _ : state) {
    // Clearing the last round's output stays outside both timed spans. Only tar's folder is
    // created here, because -C needs one that exists.
    fs::remove_all(ours_folder);
    fs::remove_all(tar_folder);
    fs::create_directories(tar_folder);
    auto start = std::chrono::steady_clock::now();
    auto unpacked = unpack_gzip_tar(archive, ours_folder, "package.tgz", filter);
    const double ours = seconds_since(start);
    start = std::chrono::steady_clock::now();
    const int tar_status = std::system(tar_command.c_str());
    // This span includes starting the shell and tar.
    const double tar = seconds_since(start);
    if (!unpacked || tar_status != 0) {
      state.SkipWithError(unpacked ? "tar failed" : unpacked.error().c_str());
      break;
    }
    ours_total += ours;
    tar_total += tar;
    state.SetIterationTime(ours);
  }
  std::error_code ignored;
  fs::remove_all(root(), ignored);
  // A failure in the first round leaves the total at zero, and the division below is skipped.
  if (ours_total > 0) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1000 * ours_total / runs;
    state.counters["tar_ms"] = 1000 * tar_total / runs;
    // Above 1 means ours is faster: tar at 1.2 s against ours at 1.0 s gives 1.2.
    state.counters["speed_ratio"] = tar_total / ours_total;
  }
}
// Manual time keeps tar's run and the clearing out of the reported figure.
BENCHMARK(UnpackAgainstTar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
