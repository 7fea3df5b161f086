// The analysis cache's hot paths next to the system work they cannot avoid. Goals, in the same run: `lookup` of an
// entry used in the last minute within 2x one stat of its "entry.json"; `key` within 1.5x one SHA-256 of the same
// text; `commit` into a cache of 10,000 entries whose size table is loaded, under its limit, within 2x a commit into
// an empty cache (no rescan).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "core/hash/sha256.h"
#include "media/analysis/analysis_cache.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;

const std::string kFingerprint = "123456789-1700000000000-" + std::string(64, 'a');
const std::string kSettings = R"({"bucket":0.01,"channels":"mix","version":2})";

struct Folder {
  fs::path path;
  explicit Folder(std::string_view label)
      : path(fs::temp_directory_path() / fmt::format("corvelin-cache-bench-{}-{}", label, ::getpid())) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
};

void write_file(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void BM_LookupUsedThisMinute(benchmark::State& state) {
  Folder folder("lookup");
  AnalysisCache cache(folder.path, AnalysisCache::kStandardLimit);
  const std::string key = AnalysisCache::key(kFingerprint, AnalysisKind::waveform, 1, kSettings);
  fs::create_directories(cache.entry_url(AnalysisKind::waveform, key));
  write_file(cache.entry_url(AnalysisKind::waveform, key) / "entry.json", "{}");
  cache.lookup(AnalysisKind::waveform, key);  // records the use
  for (auto _ : state) benchmark::DoNotOptimize(cache.lookup(AnalysisKind::waveform, key));
}
BENCHMARK(BM_LookupUsedThisMinute);

void BM_StatOfTheManifest(benchmark::State& state) {
  Folder folder("stat");
  const std::string key = AnalysisCache::key(kFingerprint, AnalysisKind::waveform, 1, kSettings);
  const fs::path manifest = folder.path / "waveform" / key / "entry.json";
  fs::create_directories(manifest.parent_path());
  write_file(manifest, "{}");
  struct stat metadata {};
  for (auto _ : state) benchmark::DoNotOptimize(::stat(manifest.c_str(), &metadata));
}
BENCHMARK(BM_StatOfTheManifest);

void BM_Key(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(AnalysisCache::key(kFingerprint, AnalysisKind::waveform, 1, kSettings));
}
BENCHMARK(BM_Key);

void BM_Sha256OfTheKeyText(benchmark::State& state) {
  const std::string text = fmt::format("{}|waveform|1|{}", kFingerprint, kSettings);
  for (auto _ : state) benchmark::DoNotOptimize(sha256_hex(text));
}
BENCHMARK(BM_Sha256OfTheKeyText);

// Commits of one small result each, into a cache that holds `state.range(0)` entries and whose size table is loaded.
void BM_Commit(benchmark::State& state) {
  Folder folder(fmt::format("commit-{}", state.range(0)));
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const fs::path entry = folder.path / "thumbnails" / fmt::format("{:064x}", i);
    fs::create_directories(entry);
    write_file(entry / "entry.json", std::string(400, 'x'));
  }
  AnalysisCache cache(folder.path, AnalysisCache::kStandardLimit);
  cache.evict_if_needed({});  // loads the size table
  std::int64_t n = 0;
  for (auto _ : state) {
    const std::string key = AnalysisCache::key(kFingerprint, AnalysisKind::waveform, ++n, kSettings);
    Result<AnalysisCachePending, MediaError> pending = cache.begin(AnalysisKind::waveform, key);
    write_file(pending->folder / "peaks.bin", std::string(4096, 'p'));
    benchmark::DoNotOptimize(cache.commit(*pending, kFingerprint, n, kSettings, "/media/a.mov"));
  }
}
BENCHMARK(BM_Commit)->Arg(0)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
