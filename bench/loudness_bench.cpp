// The loudness meter and the true-peak limiter over one hour of programme-like 48 kHz stereo (speech, music,
// room tone and loud hits at changing levels, from a fixed seed), fed in the mix stream's 8,192-frame blocks.
// Goals, all measured in the same run: the meter faster than libebur128 measuring integrated loudness, range
// and true peak of the same samples, and faster than ffmpeg's ebur128 filter with true peak reading the same
// raw samples from a file (its per-block log lines turned off, so printing them does not count against it);
// the limiter no slower than the meter on loud material (the programme 12 dB hotter, so most of it is
// estimated and limited), and at most half the meter's time on quiet material (peaks under half its ceiling).

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "media/sound/dynamics/limiter.h"
#include "media/sound/loudness/loudness_meter.h"
#include "split_mix.h"

namespace {

using namespace corvelin;

constexpr double rate = 48000.0;
constexpr std::size_t hour_frames = 3600 * 48000;
constexpr std::size_t block_frames = 8192;

// One-pole low-pass, for colouring noise.
struct Smooth {
  double state = 0.0;
  double operator()(double x, double k) { return state += k * (x - state); }
};

// An hour of stereo programme: stretches of 2 to 20 s of speech (band-limited noise in syllables and pauses),
// music (three decaying partials on changing notes over a little noise), room tone, or speech with loud hits,
// each at its own level, mastered to a sample peak of −1 dBFS.
std::vector<float> make_programme() {
  bench::SplitMix random(20260811);
  std::vector<float> out(hour_frames * 2);
  const auto noise = [&random] { return random.unit() * 2.0 - 1.0; };
  Smooth low_l, low_r, slow_l, slow_r;
  std::size_t f = 0;
  while (f < hour_frames) {
    const std::size_t kind = random.below(8);  // 0-3 speech, 4-5 music, 6 room tone, 7 speech with hits
    const std::size_t length = std::min(hour_frames - f, static_cast<std::size_t>((2.0 + 18.0 * random.unit()) * rate));
    const double level = std::pow(10.0, (-30.0 + 24.0 * random.unit()) / 20.0);
    double pan = 0.3 + 0.4 * random.unit();
    double partials[3] = {}, phases[3] = {}, decay = 1.0;
    bool voiced = true;
    for (std::size_t i = 0; i < length; ++i, ++f) {
      double l = 0.0, r = 0.0;
      if (kind == 6) {
        l = 0.003 * noise();
        r = 0.003 * noise();
      } else if (kind == 4 || kind == 5) {
        if (i % 24000 == 0) {
          const double note = 110.0 * std::pow(2.0, static_cast<double>(random.below(36)) / 12.0);
          for (int p = 0; p < 3; ++p) partials[p] = 2.0 * std::numbers::pi * note * (p + 1) / rate;
          decay = 1.0;
        }
        decay *= 0.99995;
        double tone = 0.0;
        for (int p = 0; p < 3; ++p) {
          phases[p] += partials[p];
          tone += std::sin(phases[p]) / (p + 1);
        }
        const double v = level * (decay * tone * 0.6 + 0.05 * noise());
        l = v * (1.0 - pan) * 2.0;
        r = v * pan * 2.0;
      } else {
        if (i % 14400 == 0) voiced = random.unit() < 0.8;
        const double syllable = std::sin(2.0 * std::numbers::pi * 4.3 * static_cast<double>(i) / rate);
        const double envelope = voiced ? syllable * syllable : 0.02;
        const double band_l = low_l(noise(), 0.3) - slow_l(low_l.state, 0.02);
        const double band_r = low_r(noise(), 0.3) - slow_r(low_r.state, 0.02);
        l = 4.0 * level * envelope * (0.8 * band_l + 0.2 * band_r);
        r = 4.0 * level * envelope * (0.2 * band_l + 0.8 * band_r);
        if (kind == 7 && i % 48000 < 200) {
          l += 0.9 * noise();
          r += 0.9 * noise();
        }
      }
      out[2 * f] = static_cast<float>(l);
      out[2 * f + 1] = static_cast<float>(r);
    }
  }
  // Mastered to a sample peak of −1 dBFS.
  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::fabs(s));
  const float scale = static_cast<float>(std::pow(10.0, -1.0 / 20.0)) / peak;
  for (float& s : out) s *= scale;
  return out;
}

const std::vector<float>& programme() {
  static const std::vector<float> samples = make_programme();
  return samples;
}

void report(benchmark::State& state, double integrated, double range, double true_peak) {
  state.counters["integrated_LUFS"] = integrated;
  state.counters["range_LU"] = range;
  state.counters["true_peak_dBTP"] = true_peak;
}

void BM_Meter(benchmark::State& state) {
  const std::vector<float>& samples = programme();
  for (auto _ : state) {
    loudness_meter::LoudnessMeter meter = loudness_meter::LoudnessMeter::create(2, rate);
    for (std::size_t f = 0; f < hour_frames; f += block_frames)
      meter.process_interleaved_frames(std::span(samples).subspan(2 * f), std::min(block_frames, hour_frames - f));
    const loudness_meter::LoudnessResult r = meter.result();
    report(state, r.integrated, r.range, r.true_peak);
  }
}

void BM_Libebur128(benchmark::State& state) {
  const std::vector<float>& samples = programme();
  for (auto _ : state) {
    ebur128_state* st = ebur128_init(2, 48000, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    for (std::size_t f = 0; f < hour_frames; f += block_frames)
      ebur128_add_frames_float(st, samples.data() + 2 * f, std::min(block_frames, hour_frames - f));
    double integrated = 0, range = 0, left = 0, right = 0;
    ebur128_loudness_global(st, &integrated);
    ebur128_loudness_range(st, &range);
    ebur128_true_peak(st, 0, &left);
    ebur128_true_peak(st, 1, &right);
    ebur128_destroy(&st);
    report(state, integrated, range, 20.0 * std::log10(std::max(left, right)));
  }
}

void BM_FfmpegFilter(benchmark::State& state) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  const std::vector<float>& samples = programme();
  const std::filesystem::path raw = std::filesystem::temp_directory_path() / "corvelin_loudness_bench.f32";
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
  const std::string command = "ffmpeg -nostdin -hide_banner -nostats -loglevel error -f f32le -ar 48000 -ac 2 -i '" +
                              raw.string() + "' -af ebur128=peak=true -f null - 2>/dev/null";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (status != 0) state.SkipWithError("ffmpeg failed");
  }
  std::filesystem::remove(raw);
}

// The programme scaled by gain, limited with the export settings in place block by block.
void run_limiter(benchmark::State& state, double gain) {
  const std::vector<float>& samples = programme();
  std::vector<float> block(2 * block_frames);
  const auto g = static_cast<float>(gain);
  for (auto _ : state) {
    render::limiter::TruePeakLimiter limiter = render::limiter::TruePeakLimiter::with(2, rate, -1.0, 0.005, 0.08);
    for (std::size_t f = 0; f < hour_frames; f += block_frames) {
      const std::size_t n = std::min(block_frames, hour_frames - f);
      for (std::size_t i = 0; i < 2 * n; ++i) block[i] = g * samples[2 * f + i];
      limiter.process_frames(block, n);
    }
    state.counters["gain_at_end"] = limiter.gain();
  }
}

void BM_LimiterLoud(benchmark::State& state) { run_limiter(state, std::pow(10.0, 12.0 / 20.0)); }

void BM_LimiterQuiet(benchmark::State& state) {
  double peak = 0.0;
  for (float s : programme()) peak = std::max(peak, static_cast<double>(std::fabs(s)));
  // Every sample stays under half the ceiling (0.5 × 10^(−1.1 / 20)).
  run_limiter(state, 0.99 * 0.5 * std::pow(10.0, -1.1 / 20.0) / peak);
}

// The scaled copy the limiter runs make of each block, for scale.
void BM_ScaledCopyOnly(benchmark::State& state) {
  const std::vector<float>& samples = programme();
  std::vector<float> block(2 * block_frames);
  for (auto _ : state) {
    for (std::size_t f = 0; f < hour_frames; f += block_frames) {
      const std::size_t n = std::min(block_frames, hour_frames - f);
      for (std::size_t i = 0; i < 2 * n; ++i) block[i] = 0.5f * samples[2 * f + i];
      benchmark::DoNotOptimize(block.data());
      benchmark::ClobberMemory();
    }
  }
}

BENCHMARK(BM_Meter)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Libebur128)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FfmpegFilter)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_LimiterLoud)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LimiterQuiet)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ScaledCopyOnly)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
