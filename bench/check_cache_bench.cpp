// The check cache's scan of a ten-minute range found whole in the cache (60 pieces, 18,000 frames of 32 x 18
// tiles, keys computed on a project of 2,000 clips): within 2x reading and copying the same 60 files with plain
// reads (BM_PlainReads), and with no render call ("renders" stays 0).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "api/check/check_cache.h"
#include "api/seams/stand_ins.h"
#include "check_frames.h"
#include "core/model/project.h"

namespace {

using namespace corvelin;

constexpr std::int64_t kFrames = 18'000;

// Lays `clips` equal clips of one camera file end to end. With 2,000 of them over 600 s each is
// 211,680,000 flicks, 0.3 s or nine frames; the integer division leaves no remainder there.
Project project_of(int clips) {
  Project p = Project::create("Bench");
  MediaItem camera = MediaItem::with_id("med_camera", "/media/camera.mov", MediaKind::video, MediaRole::camera);
  camera.hasVideo = true;
  p.media = {camera};
  Track track;
  track.id = "trk_video";
  track.name = "Video";
  const Time length{kFrames * bench::kCheckFrame};
  const Time each{length.flicks / clips};
  for (int i = 0; i < clips; ++i) {
    track.clips.push_back(Clip::create(ClipContent::media("med_camera"), Time{each.flicks * i}, each));
  }
  p.videoTracks.push_back(std::move(track));
  return p;
}

// A cache filled once by the constructor: a scan of an emptied folder has to render, and its
// callback hands back the prepared frames whatever ranges are asked.
struct Filled {
  std::filesystem::path folder;
  Project project = project_of(2'000);
  seams::EmptyAnalysisSource analysis;
  CheckCache cache;
  std::vector<TimeRange> range{TimeRange{Time{}, Time{kFrames * bench::kCheckFrame}}};

  Filled() {
    // The process id keeps two runs at the same time from emptying each other's folder.
    folder = std::filesystem::temp_directory_path() / ("corvelin-check-cache-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    cache.folder = folder;
    const std::vector<FrameStats> frames = bench::talking_head_frames(kFrames);
    (void)cache.scan(
        project, analysis, range, 384, false,
        [&](const std::vector<TimeRange>&) -> Result<std::vector<FrameStats>, ServiceError> { return frames; });
  }
  ~Filled() { std::filesystem::remove_all(folder); }
};

// Made on first use and shared by both benchmarks, so either can run alone; being static, it
// removes its folder at program exit.
Filled& filled() {
  static Filled f;
  return f;
}

void BM_CachedScan(benchmark::State& state) {
  Filled& f = filled();
  std::int64_t renders = 0;
  // Supplies no frames, so a missing piece cannot be made good unnoticed: the call is counted and
  // the result is checked for all 18,000 frames.
  const CheckRender render = [&](const std::vector<TimeRange>&) -> Result<std::vector<FrameStats>, ServiceError> {
    ++renders;
    return std::vector<FrameStats>{};
  };
  for (auto _ : state) {
    auto frames = f.cache.scan(f.project, f.analysis, f.range, 384, false, render);
    if (!frames || frames->size() != static_cast<std::size_t>(kFrames)) state.SkipWithError("not all cached");
    benchmark::DoNotOptimize(frames);
  }
  state.counters["renders"] = static_cast<double>(renders);
}
BENCHMARK(BM_CachedScan)->Unit(benchmark::kMillisecond);

void BM_PlainReads(benchmark::State& state) {
  Filled& f = filled();
  std::vector<std::filesystem::path> files;
  // The file list is gathered before timing, so only opening, reading and copying are measured.
  for (const auto& entry : std::filesystem::directory_iterator(f.folder)) files.push_back(entry.path());
  for (auto _ : state) {
    std::vector<std::vector<char>> copies;
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Pushed by copy, not moved: the yardstick is a read plus a copy of each file.
      copies.push_back(bytes);
    }
    benchmark::DoNotOptimize(copies);
  }
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_PlainReads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
