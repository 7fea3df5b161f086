// Reading the structure of long recordings (long_recording.h): one and four hours, plain and fragmented.
// Goals, in the same run: `Movie::read` of the one-hour files under 50 ms and no slower than
// `avformat_open_input` on the same file; four hours within 4.4x of one hour. The tables of four hours take
// about 35 MB, which a loaded machine spends long first touching: with
// GLIBC_TUNABLES=glibc.malloc.trim_threshold=4294967296:glibc.malloc.mmap_threshold=4294967296 the allocator
// keeps its pages between runs and the figures are the reader's own.

#include <benchmark/benchmark.h>

#include <filesystem>

extern "C" {
#include <libavformat/avformat.h>
}

#include "long_recording.h"
#include "media/io/quicktime/movie.h"

namespace {

namespace fs = std::filesystem;
using corvelin::av::quicktime::Movie;

const corvelin::bench::LongRecordings& recordings() {
  static const corvelin::bench::LongRecordings r;
  return r;
}

void read_movie(benchmark::State& state, const fs::path& path) {
  std::size_t samples = 0;
  for (auto _ : state) {
    auto movie = Movie::read(path);
    if (!movie) {
      state.SkipWithError("the movie did not read");
      return;
    }
    samples = movie->tracks.at(0).samples.times.size() + movie->tracks.at(1).samples.times.size();
    benchmark::DoNotOptimize(movie);
  }
  state.counters["samples"] = static_cast<double>(samples);
}

void open_with_avformat(benchmark::State& state, const fs::path& path) {
  av_log_set_level(AV_LOG_QUIET);
  for (auto _ : state) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) != 0) {
      state.SkipWithError("avformat_open_input failed");
      return;
    }
    avformat_close_input(&context);
  }
}

void BM_MovieReadPlain1h(benchmark::State& state) { read_movie(state, recordings().plain_1h); }
void BM_MovieReadPlain4h(benchmark::State& state) { read_movie(state, recordings().plain_4h); }
void BM_MovieReadFragmented1h(benchmark::State& state) { read_movie(state, recordings().fragmented_1h); }
void BM_MovieReadFragmented4h(benchmark::State& state) { read_movie(state, recordings().fragmented_4h); }
void BM_AvformatOpenPlain1h(benchmark::State& state) { open_with_avformat(state, recordings().plain_1h); }
void BM_AvformatOpenFragmented1h(benchmark::State& state) { open_with_avformat(state, recordings().fragmented_1h); }

BENCHMARK(BM_MovieReadPlain1h)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvformatOpenPlain1h)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieReadPlain4h)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieReadFragmented1h)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvformatOpenFragmented1h)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieReadFragmented4h)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
