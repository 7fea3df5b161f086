// Where speech sits, against the work it cannot avoid. Goals, in the same run: `TranscriptAlignment::align` of a
// one-hour transcript (10,000 words) on a 100-bins-a-second waveform within 3x of finding the waveform's voiced
// runs alone (its levels and `voiced_runs`); `SpeechEnergy::read` of one hour of generated 48 kHz stereo sound
// (a 24-bit WAV made once by the installed ffmpeg; CORVELIN_AUDIO_BENCH_SECONDS shortens it) within 1.2x of
// reading the same range at 32 kHz mono through `AudioReader` alone.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <vector>

#include "generated_sound.h"
#include "media/sound/decode/audio_reader.h"
#include "media/speech/speech_energy.h"
#include "media/speech/transcript_alignment.h"

namespace {

namespace fs = std::filesystem;
using namespace corvelin;

constexpr std::int64_t kBinsPerSecond = 100;
constexpr double kHour = 3600;

struct Speech {
  std::vector<float> peaks;
  std::vector<TranscriptWord> words;
};

// Phrases of 0.3 to 0.6 s between pauses of 0.1 to 0.4 s, and 10,000 words spread over them with the jitter of
// a recogniser's guesses.
const Speech& hour_of_speech() {
  static const Speech speech = [] {
    Speech s;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> phrase(0.3, 0.6), pause(0.1, 0.4), jitter(-0.05, 0.05);
    std::uniform_real_distribution<float> quiet(0.0005f, 0.002f), loud(0.2f, 0.8f);
    const auto bins = static_cast<std::size_t>(kHour * kBinsPerSecond);
    s.peaks.resize(bins);
    std::size_t at = 0;
    while (at < bins) {
      const auto voiced = static_cast<std::size_t>(phrase(random) * kBinsPerSecond);
      const auto silent = static_cast<std::size_t>(pause(random) * kBinsPerSecond);
      for (std::size_t i = 0; i < voiced && at < bins; ++i) s.peaks[at++] = loud(random);
      for (std::size_t i = 0; i < silent && at < bins; ++i) s.peaks[at++] = quiet(random);
    }
    const double step = kHour / 10'000;
    for (int i = 0; i < 10'000; ++i) {
      const double start = i * step + jitter(random);
      s.words.push_back({"word", Time::from_seconds(start), Time::from_seconds(start + 0.8 * step + jitter(random)),
                         std::nullopt, std::nullopt});
    }
    return s;
  }();
  return speech;
}

void BM_VoicedRunsAlone(benchmark::State& state) {
  const Speech& speech = hour_of_speech();
  for (auto _ : state) {
    std::vector<double> db(speech.peaks.size());
    for (std::size_t i = 0; i < db.size(); ++i)
      db[i] = speech.peaks[i] > 0 ? 20 * std::log10(static_cast<double>(speech.peaks[i])) : -120;
    const std::vector<VoicedRun> runs = TranscriptAlignment::voiced_runs(db, kBinsPerSecond, -30, 0);
    benchmark::DoNotOptimize(runs.data());
  }
}

void BM_Align(benchmark::State& state) {
  const Speech& speech = hour_of_speech();
  for (auto _ : state) {
    const std::vector<TranscriptWord> words = TranscriptAlignment::align(speech.words, speech.peaks, kBinsPerSecond, 0);
    benchmark::DoNotOptimize(words.data());
  }
}

const fs::path& hour_of_sound() {
  static const fs::path path = bench::generated_sound("s24.wav", "-c:a pcm_s24le", 48000);
  return path;
}

double sound_end() { return static_cast<double>(bench::sound_seconds()); }

void BM_ReadAt32kMonoAlone(benchmark::State& state) {
  if (hour_of_sound().empty()) return state.SkipWithError("ffmpeg did not make the input");
  for (auto _ : state) {
    auto reader =
        av::audio::AudioReader::open(hour_of_sound(), 32'000.0, 1u, TimeRange{Time{}, Time::from_seconds(sound_end())});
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

void BM_SpeechEnergyRead(benchmark::State& state) {
  if (hour_of_sound().empty()) return state.SkipWithError("ffmpeg did not make the input");
  for (auto _ : state) {
    auto energy = SpeechEnergy::read(hour_of_sound(), 0, sound_end());
    if (!energy) return state.SkipWithError(energy.error().text().c_str());
    benchmark::DoNotOptimize(energy->levels.data());
  }
}

BENCHMARK(BM_VoicedRunsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Align)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAt32kMonoAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SpeechEnergyRead)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
