// Checking and lining up the clean-up service's result. Goals, in the same run: `align_resynthesised` of a one-hour
// upload and result within 1.5x of computing their two envelopes alone; `write_aligned` of one hour within 1.2x of
// copying the same frames through `WavReader` and `WavWriter` without a shift. The input, 24-bit stereo at 48 kHz,
// is made once by the installed ffmpeg under the temporary folder (CORVELIN_AUDIO_BENCH_SECONDS shortens it); the
// same file stands for the upload and the result.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "generated_sound.h"
#include "media/auphonic/result_check.h"
#include "media/auphonic/wav/wav_reader.h"
#include "media/auphonic/wav/wav_writer.h"
#include "media/auphonic/write_aligned.h"

namespace {

namespace fs = std::filesystem;
using corvelin::auphonic::WavReader;
using corvelin::auphonic::WavWriter;

const fs::path& hour() {
  static const fs::path path = bench::generated_sound("s24.wav", "-c:a pcm_s24le", 48000);
  return path;
}

std::uint64_t frames_of(const fs::path& path) {
  auto reader = WavReader::open(path);
  return reader ? reader->frames() : 0;
}

const fs::path& written() {
  static const fs::path path = fs::temp_directory_path() / "corvelin-bench-aligned.wav";
  return path;
}

void BM_TwoEnvelopesHour(benchmark::State& state) {
  if (hour().empty()) return state.SkipWithError("ffmpeg did not make the input");
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      auto outline = corvelin::auphonic::envelope(hour());
      if (!outline) return state.SkipWithError(outline.error().message.c_str());
      benchmark::DoNotOptimize(outline->per_bin.data());
    }
  }
}

void BM_AlignResynthesisedHour(benchmark::State& state) {
  if (hour().empty()) return state.SkipWithError("ffmpeg did not make the input");
  for (auto _ : state) {
    auto report = corvelin::auphonic::align_resynthesised(hour(), hour());
    if (!report) return state.SkipWithError(report.error().c_str());
    state.counters["windows"] = static_cast<double>(report->windows.size());
  }
}

void BM_WriteAlignedHour(benchmark::State& state) {
  if (hour().empty()) return state.SkipWithError("ffmpeg did not make the input");
  const std::uint64_t frames = frames_of(hour());
  for (auto _ : state) {
    auto wrote = corvelin::auphonic::write_aligned(hour(), written(), 576, frames);
    if (!wrote) return state.SkipWithError(wrote.error().message.c_str());
    state.counters["frames"] = static_cast<double>(*wrote);
  }
  std::error_code ignored;
  fs::remove(written(), ignored);
}

void BM_CopyThroughReaderAndWriterHour(benchmark::State& state) {
  if (hour().empty()) return state.SkipWithError("ffmpeg did not make the input");
  for (auto _ : state) {
    auto reader = WavReader::open(hour());
    if (!reader) return state.SkipWithError(reader.error().message.c_str());
    auto writer = WavWriter::create(written(), reader->sample_rate(), reader->channels());
    if (!writer) return state.SkipWithError(writer.error().message.c_str());
    while (true) {
      auto block = reader->read(65'536);
      if (!block) return state.SkipWithError(block.error().message.c_str());
      if (block->empty()) break;
      if (!writer->write(*block)) return state.SkipWithError("the copy was not written");
    }
    auto frames = std::move(*writer).finish();
    if (!frames) return state.SkipWithError(frames.error().message.c_str());
    state.counters["frames"] = static_cast<double>(*frames);
  }
  std::error_code ignored;
  fs::remove(written(), ignored);
}

BENCHMARK(BM_TwoEnvelopesHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AlignResynthesisedHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CopyThroughReaderAndWriterHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_WriteAlignedHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
