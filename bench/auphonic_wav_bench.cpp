// The exchange's WAV files. Goals, in the same run: one hour of 24-bit stereo through `WavReader::read` within
// 1.5x of libsndfile reading the same file to floats; `write_upload` of one hour of 48 kHz stereo within 1.2x of
// reading the same sound through the audio reader alone. The input is made once by the installed ffmpeg under the
// temporary folder (CORVELIN_AUDIO_BENCH_SECONDS shortens it).

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generated_sound.h"
#include "media/auphonic/upload/upload_wav.h"
#include "media/auphonic/wav/wav_reader.h"
#include "media/sound/decode/audio_reader.h"

namespace {

namespace fs = std::filesystem;
namespace audio = corvelin::av::audio;

// Times two pairs over the same generated WAV: WavReader against libsndfile, and write_upload
// against a bare AudioReader pass that writes nothing. Each benchmark calls wav24() before its
// loop, so generating the input is not measured, and skips when the path is empty. Opening the
// file is part of each timed iteration. The two plain readers ask for blocks of this same size, so
// neither gains from larger requests.
constexpr std::uint64_t kBlock = 8192;

const fs::path& wav24() {
  static const fs::path path = bench::generated_sound("s24.wav", "-c:a pcm_s24le", 48000);
  return path;
}

void BM_WavReaderHour(benchmark::State& state) {
  if (wav24().empty()) return state.SkipWithError("ffmpeg did not make the input");
  std::uint64_t samples = 0;
  for (auto _ : state) {
    auto reader = corvelin::auphonic::WavReader::open(wav24());
    if (!reader) return state.SkipWithError(reader.error().message.c_str());
    // Reset for each pass, so the counter reports the samples of one reading and not the sum over
    // the iterations.
    samples = 0;
    while (true) {
      auto block = reader->read(kBlock);
      // A failed read and the end of the file are told apart: an error skips the benchmark, while
      // an empty block ends the pass normally.
      if (!block) return state.SkipWithError(block.error().message.c_str());
      if (block->empty()) break;
      samples += block->size();
      benchmark::DoNotOptimize(block->data());
    }
  }
  state.counters["samples"] = static_cast<double>(samples);
}

void BM_SndfileHour(benchmark::State& state) {
  if (wav24().empty()) return state.SkipWithError("ffmpeg did not make the input");
  std::uint64_t samples = 0;
  for (auto _ : state) {
    SF_INFO info{};
    SNDFILE* file = sf_open(wav24().c_str(), SFM_READ, &info);
    if (file == nullptr) return state.SkipWithError("libsndfile did not open the input");
    std::vector<float> block(kBlock * static_cast<std::size_t>(info.channels));
    samples = 0;
    while (true) {
      const sf_count_t got = sf_readf_float(file, block.data(), static_cast<sf_count_t>(kBlock));
      if (got <= 0) break;
      // libsndfile returns frames, so they are multiplied by the channels to give a figure
      // comparable with BM_WavReaderHour: a full stereo block of 8192 frames counts as 16384
      // samples.
      samples += static_cast<std::uint64_t>(got) * static_cast<std::uint64_t>(info.channels);
      benchmark::DoNotOptimize(block.data());
    }
    sf_close(file);
  }
  state.counters["samples"] = static_cast<double>(samples);
}

// Each iteration writes to the same upload path, and the file is removed only after the loop, so
// the deletion is not timed.
void BM_WriteUploadHour(benchmark::State& state) {
  if (wav24().empty()) return state.SkipWithError("ffmpeg did not make the input");
  const fs::path upload = fs::temp_directory_path() / "corvelin-bench-upload.wav";
  for (auto _ : state) {
    auto wrote = corvelin::auphonic::write_upload(wav24(), upload, [] { return false; });
    if (!wrote) return state.SkipWithError(wrote.error().text().c_str());
    state.counters["frames"] = static_cast<double>(wrote->frames);
  }
  std::error_code ignored;
  fs::remove(upload, ignored);
}

// The baseline for BM_WriteUploadHour: it decodes the same sound and drops the samples, so the
// difference between the two is the cost of producing the upload.
void BM_AudioReaderHour(benchmark::State& state) {
  if (wav24().empty()) return state.SkipWithError("ffmpeg did not make the input");
  for (auto _ : state) {
    auto reader = audio::AudioReader::open(wav24(), 48'000.0, 2);
    if (!reader) return state.SkipWithError(reader.error().text().c_str());
    std::uint64_t frames = 0;
    while (true) {
      // The callback runs inside next() and hands the samples over as a span, so they are counted
      // on the spot and not kept. Returning an empty successful Result lets the reading go on.
      auto more = reader->next([&](std::span<const float> samples, std::uint64_t count, audio::MediaTime) {
        frames += count;
        benchmark::DoNotOptimize(samples.data());
        return corvelin::Result<void, corvelin::MediaError>{};
      });
      // Two separate tests: the first catches an error from next(), the second reads the flag
      // inside a successful result, where false means that the sound has ended.
      if (!more) return state.SkipWithError(more.error().text().c_str());
      if (!*more) break;
    }
    state.counters["frames"] = static_cast<double>(frames);
  }
}

// The two benchmarks of each pair run the same number of iterations, 3 for the plain readers and 2
// for the upload pair, and are measured in wall time, which includes waiting for the disk.
BENCHMARK(BM_WavReaderHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SndfileHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteUploadHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AudioReaderHour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
