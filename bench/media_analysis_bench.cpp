// The facade's state of analyses already cached, asked again as the user interface asks many times a second,
// next to the work it cannot avoid. Goal, in the same run: `state` of 1,000 cached items within 2x the cost per
// item of two stat calls (the media file and the entry's manifest) and one SHA-256 of a 200-byte text (the key):
// nothing is hashed from the files after the first pass.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "core/hash/sha256.h"
#include "media/analysis/analysis_cache.h"
#include "media/analysis/analysis_jobs.h"
#include "media/analysis/media_analysis.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;

constexpr int kItems = 1000;

// A project folder of `kItems` small sound files, each with its loudness cached.
struct CachedProject {
  fs::path path = fs::temp_directory_path() / fmt::format("corvelin-media-analysis-bench-{}", ::getpid());
  std::shared_ptr<MediaAnalysis> analysis;
  std::vector<MediaItem> items;
  std::vector<fs::path> manifests;

  CachedProject() {
    fs::remove_all(path);
    fs::create_directories(path);
    const auto folder = project_folder::ProjectFolder::create(path);
    analysis = MediaAnalysis::create(folder);
    AnalysisCache cache(folder.cache_folder(), AnalysisCache::kStandardLimit);
    for (int i = 0; i < kItems; ++i) {
      const std::string name = fmt::format("recordings/take {:04}.wav", i);
      fs::create_directories((path / name).parent_path());
      std::ofstream(path / name, std::ios::binary) << fmt::format("{:0>4096}", i);
      MediaItem item = MediaItem::with_id(fmt::format("med_{:08}", i), name, MediaKind::audio, MediaRole::other);
      item.hasAudio = true;
      const std::string print = *analysis->fingerprint(item);
      const std::string settings = AnalysisSettings::canonical_item(analysis->settings(), AnalysisKind::loudness, item);
      const std::string key = *analysis->cache_key(AnalysisKind::loudness, item);
      const auto pending = cache.begin(AnalysisKind::loudness, key);
      std::ofstream(pending->folder / "loudness.json")
          << R"({"integratedLUFS":-20,"loudnessRange":5,"truePeakDBTP":-3})";
      (void)cache.commit(*pending, print, AnalysisJobs::version(AnalysisKind::loudness), settings, item.path);
      manifests.push_back(cache.entry_url(AnalysisKind::loudness, key) / "entry.json");
      items.push_back(std::move(item));
    }
  }
  ~CachedProject() { fs::remove_all(path); }
};

CachedProject& project() {
  static CachedProject made;
  return made;
}

void BM_StateOfCachedItems(benchmark::State& state) {
  CachedProject& cached = project();
  for (const MediaItem& item : cached.items)
    if (!cached.analysis->state(AnalysisKind::loudness, item).is<MediaAnalysisResultState::Ready>())
      state.SkipWithError("an item is not ready");
  for (auto _ : state)
    for (const MediaItem& item : cached.items)
      benchmark::DoNotOptimize(cached.analysis->state(AnalysisKind::loudness, item));
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_StateOfCachedItems)->Unit(benchmark::kMicrosecond);

void BM_TwoStatsAndAHashPerItem(benchmark::State& state) {
  CachedProject& cached = project();
  std::vector<fs::path> files;
  for (const MediaItem& item : cached.items) files.push_back(cached.path / item.path);
  const std::string text(200, 'k');
  struct stat metadata {};
  for (auto _ : state) {
    for (int i = 0; i < kItems; ++i) {
      benchmark::DoNotOptimize(::stat(files[i].c_str(), &metadata));
      benchmark::DoNotOptimize(::stat(cached.manifests[i].c_str(), &metadata));
      benchmark::DoNotOptimize(sha256_hex(text));
    }
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TwoStatsAndAHashPerItem)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
