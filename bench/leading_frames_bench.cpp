// The leading-frame map of one-hour HEVC recordings with open groups of pictures (long_recording.h), plain and
// fragmented. Goals, in the same run: `LeadingFrameMap::read` no slower than `Movie::read` of the same file,
// and a repeated cache lookup costing one `stat`.

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <filesystem>

#include "long_recording.h"
#include "media/io/mux/leading_frames.h"
#include "media/io/quicktime/movie.h"

namespace {

namespace fs = std::filesystem;
using corvelin::av::leading_frames::LeadingFrameCache;
using corvelin::av::leading_frames::LeadingFrameMap;
using corvelin::av::quicktime::Movie;
using corvelin::bench::RecordingVideo;

// Times reading the leading-frame map against reading the whole movie, on a plain and a fragmented
// file, and a cache hit against a bare stat. The constructor writes both files and the destructor
// deletes their folder, so the single static object in recordings() creates them on first use and
// clears them away at normal exit. The read benchmarks pass a path from recordings() into a shared
// helper, so the files exist before its timed loop starts.
struct Recordings {
  fs::path dir = fs::temp_directory_path() / ("corvelin-leading-frames-" + std::to_string(::getpid()));
  // Both paths are built from dir, so dir must stay declared above them: members are initialised
  // in order of declaration.
  fs::path plain = dir / "plain_1h.mov", fragmented = dir / "fragmented_1h.mp4";
  Recordings() {
    fs::create_directories(dir);
    corvelin::bench::write_plain_recording(plain, 3600, RecordingVideo::hevc_open_gops);
    corvelin::bench::write_fragmented_recording(fragmented, 3600, RecordingVideo::hevc_open_gops);
  }
  ~Recordings() { fs::remove_all(dir); }
};

const Recordings& recordings() {
  static const Recordings r;
  return r;
}

void map_read(benchmark::State& state, const fs::path& path) {
  std::size_t ranges = 0;
  for (auto _ : state) {
    auto map = LeadingFrameMap::read(path);
    if (!map) return state.SkipWithError("no map");
    ranges = map->ranges.size();
    benchmark::DoNotOptimize(map);
  }
  // Reported so that a fast time can be told from an empty map: 0 here means nothing was found. It
  // holds the last iteration's count.
  state.counters["ranges"] = static_cast<double>(ranges);
}

void movie_read(benchmark::State& state, const fs::path& path) {
  for (auto _ : state) {
    auto movie = Movie::read(path);
    if (!movie) return state.SkipWithError("the movie did not read");
    benchmark::DoNotOptimize(movie);
  }
}

void BM_MapReadPlain(benchmark::State& state) { map_read(state, recordings().plain); }
void BM_MovieReadPlain(benchmark::State& state) { movie_read(state, recordings().plain); }
void BM_MapReadFragmented(benchmark::State& state) { map_read(state, recordings().fragmented); }
void BM_MovieReadFragmented(benchmark::State& state) { movie_read(state, recordings().fragmented); }

void BM_CachedMap(benchmark::State& state) {
  LeadingFrameCache cache;
  // Fills the cache before timing, so that the loop measures repeated look-ups and not the first
  // read.
  if (!cache.map(recordings().plain)) return state.SkipWithError("no map");
  for (auto _ : state) benchmark::DoNotOptimize(cache.map(recordings().plain));
}

// The floor for BM_CachedMap: it fetches the path through recordings() in the loop as well, so
// that cost is in both figures.
void BM_Stat(benchmark::State& state) {
  struct stat metadata {};
  for (auto _ : state) benchmark::DoNotOptimize(::stat(recordings().plain.c_str(), &metadata));
}

BENCHMARK(BM_MapReadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieReadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapReadFragmented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieReadFragmented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Stat)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
