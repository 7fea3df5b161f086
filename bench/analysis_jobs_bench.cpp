// The sound analyses against the reading they cannot avoid, over one hour of generated 48 kHz stereo sound (a
// 24-bit WAV made once by the installed ffmpeg under the temporary folder; CORVELIN_AUDIO_BENCH_SECONDS
// shortens it). Goals, in the same run: the waveform (`WaveformJob::measure` at 100 peaks a second) within
// 1.15x of reading the file through `AudioReader` alone; its loudness (`LoudnessJob::measure`) within 1.1x of
// reading it and feeding the blocks to `LoudnessMeter` directly.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <span>
#include <string>

#include "generated_sound.h"
#include "media/analysis/loudness_job.h"
#include "media/analysis/waveform_job.h"
#include "media/jobs/job_context.h"
#include "media/sound/decode/audio_reader.h"
#include "media/sound/loudness/loudness_meter.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;

const fs::path& hour_of_sound() {
  static const fs::path path = bench::generated_sound("s24.wav", "-c:a pcm_s24le", 48000);
  return path;
}

// A job context that lets the job run.
class QuietContext final : public JobContext {
 public:
  Result<void, MediaError> check_cancellation() override { return {}; }
  void progress(double) override {}
  void progress_message(double, std::string) override {}
  void note(std::string) override {}
  Result<void, MediaError> checkpoint() override { return {}; }
  void acquire_encoder() override {}
};

void BM_ReadThroughAudioReader(benchmark::State& state) {
  if (hour_of_sound().empty()) return state.SkipWithError("ffmpeg did not make the input");
  for (auto _ : state) {
    auto reader = av::audio::AudioReader::open(hour_of_sound());
    if (!reader) return state.SkipWithError("the file did not open");
    const auto consume = [](std::span<const float> samples, std::uint64_t, av::audio::MediaTime) {
      benchmark::DoNotOptimize(samples.data());
      return Result<void, MediaError>{};
    };
    while (true) {
      auto more = reader->next(consume);
      if (!more || !*more) break;
    }
  }
}

void BM_Waveform(benchmark::State& state) {
  if (hour_of_sound().empty()) return state.SkipWithError("ffmpeg did not make the input");
  QuietContext context;
  for (auto _ : state) {
    auto reader = av::audio::AudioReader::open(hour_of_sound());
    if (!reader) return state.SkipWithError("the file did not open");
    auto peaks = WaveformJob::measure(*reader, 100, context, 0);
    if (!peaks) return state.SkipWithError(peaks.error().text().c_str());
    benchmark::DoNotOptimize(peaks->data());
  }
}

void BM_ReadAndMeterDirectly(benchmark::State& state) {
  if (hour_of_sound().empty()) return state.SkipWithError("ffmpeg did not make the input");
  for (auto _ : state) {
    auto reader = av::audio::AudioReader::open(hour_of_sound());
    if (!reader) return state.SkipWithError("the file did not open");
    auto meter = loudness_meter::LoudnessMeter::create(reader->channels(), reader->sample_rate());
    const auto consume = [&](std::span<const float> samples, std::uint64_t frames, av::audio::MediaTime) {
      meter.process_interleaved_frames(samples, frames);
      return Result<void, MediaError>{};
    };
    while (true) {
      auto more = reader->next(consume);
      if (!more || !*more) break;
    }
    benchmark::DoNotOptimize(meter.result());
  }
}

void BM_Loudness(benchmark::State& state) {
  if (hour_of_sound().empty()) return state.SkipWithError("ffmpeg did not make the input");
  QuietContext context;
  for (auto _ : state) {
    auto loudness = LoudnessJob::measure(hour_of_sound(), context, std::nullopt);
    if (!loudness) return state.SkipWithError(loudness.error().text().c_str());
    benchmark::DoNotOptimize(*loudness);
  }
}

BENCHMARK(BM_ReadThroughAudioReader)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Waveform)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadAndMeterDirectly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Loudness)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
