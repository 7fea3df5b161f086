// The de-reverberator on 60 s of generated reverberant speech at 48 kHz mono. Goals, all in one run:
// - BinWork::run within 1.5x of the same accumulation and solve written with Eigen (self-adjoint rank updates,
//   PartialPivLU) on the same bins (compare BM_BinWork with BM_BinWorkEigen);
// - Wpe::process with 4 threads at least 10x real time, and at least 2.5x its 1-thread rate on 4 or more cores
//   (the "realtime" counter of BM_Process/threads);
// - the 960-point single-precision forward and inverse pair within 1.2x of calling FFTW directly
//   (BM_RealFft960Pair against BM_FftwDirect960Pair).
//
// The speech is voiced syllables on a gliding pitch, hissed consonants and pauses, put through a room of
// feedback combs and all-passes with about half a second of decay.

#include <benchmark/benchmark.h>

#include <fftw3.h>
#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "media/dereverb/bin_work.h"
#include "media/dereverb/wpe.h"
#include "media/sound/dsp/real_fft.h"
#include "split_mix.h"

namespace {

using namespace corvelin;
using namespace corvelin::dereverb;

constexpr double kRate = 48000;
constexpr std::size_t kSeconds = 60;
const WpeConfig kConfig{1536, 384, 15, 3, 3};

const std::vector<double>& reverberant_speech() {
  static const std::vector<double> sound = [] {
    bench::SplitMix rng(130);
    const auto frames = static_cast<std::size_t>(kSeconds * kRate);
    std::vector<double> dry(frames, 0.0);
    std::size_t f = 0;
    double phase = 0;
    while (f < frames) {
      const std::size_t syllables = 3 + rng.below(8);
      for (std::size_t s = 0; s < syllables && f < frames; ++s) {
        const auto length = static_cast<std::size_t>((0.1 + 0.15 * rng.unit()) * kRate);
        const bool hissed = rng.below(4) == 0;
        const double pitch = 100 + 80 * rng.unit(), glide = (rng.unit() - 0.5) * 40;
        for (std::size_t i = 0; i < length && f < frames; ++i, ++f) {
          const double t = static_cast<double>(i) / static_cast<double>(length);
          double v = 0;
          if (hissed) {
            v = 0.2 * (rng.unit() * 2 - 1);
          } else {
            phase += 2 * std::numbers::pi * (pitch + glide * t) / kRate;
            for (int h = 1; h <= 10; ++h) v += std::sin(h * phase) / h;
            v *= 0.2;
          }
          dry[f] = v * std::sin(std::numbers::pi * t);
        }
      }
      f += static_cast<std::size_t>((0.2 + 0.4 * rng.unit()) * kRate);  // a pause
    }
    // The room: four feedback combs in parallel, then two all-passes.
    const double decay_seconds = 0.5;
    std::vector<double> wet(frames, 0.0);
    for (std::size_t delay : {1433u, 1601u, 1867u, 2053u}) {
      const double gain = std::pow(10.0, -3.0 * static_cast<double>(delay) / (decay_seconds * kRate));
      std::vector<double> line(frames, 0.0);
      for (std::size_t i = 0; i < frames; ++i) {
        line[i] = dry[i] + (i >= delay ? gain * line[i - delay] : 0.0);
        wet[i] += 0.25 * line[i];
      }
    }
    for (std::size_t delay : {347u, 113u}) {
      std::vector<double> out(frames, 0.0);
      const double g = 0.7;
      for (std::size_t i = 0; i < frames; ++i) {
        const double back = i >= delay ? out[i - delay] : 0.0, in_back = i >= delay ? wet[i - delay] : 0.0;
        out[i] = -g * wet[i] + in_back + g * back;
      }
      wet.swap(out);
    }
    for (std::size_t i = 0; i < frames; ++i) wet[i] = 0.6 * dry[i] + wet[i];
    return wet;
  }();
  return sound;
}

// The bins of every 24th frequency of the sound's spectrum, each its own contiguous run of frames.
struct Bins {
  std::size_t frames = 0;
  std::vector<std::vector<std::complex<double>>> bins;
};

const Bins& sample_bins() {
  static const Bins made = [] {
    const std::vector<double>& x = reverberant_speech();
    const Wpe wpe = Wpe::with_threads(kConfig, 1);
    const std::size_t n = kConfig.fft_size, hop = kConfig.hop;
    const auto fft = dsp::RealFft<double>::create(n);
    Bins out;
    out.frames = x.size() / hop - n / hop;
    const std::size_t step = 24;
    out.bins.assign(fft.bins() / step, std::vector<std::complex<double>>(out.frames));
    dsp::FftVector<double> frame(n);
    dsp::FftVector<std::complex<double>> values(fft.bins());
    for (std::size_t f = 0; f < out.frames; ++f) {
      for (std::size_t i = 0; i < n; ++i) frame[i] = x[f * hop + i] * wpe.analysis_window()[i];
      fft.forward(frame, values);
      for (std::size_t b = 0; b < out.bins.size(); ++b) out.bins[b][f] = values[b * step + 1];
    }
    return out;
  }();
  return made;
}

void BM_BinWork(benchmark::State& state) {
  const Bins& bins = sample_bins();
  BinWork work = BinWork::create(bins.frames, kConfig.taps);
  std::vector<std::complex<double>> bin;
  for (auto _ : state) {
    for (const auto& observed : bins.bins) {
      bin = observed;
      work.run(bin, kConfig);
      benchmark::DoNotOptimize(bin.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bins.bins.size()));
}
BENCHMARK(BM_BinWork)->Unit(benchmark::kMillisecond);

// The same passes with Eigen: self-adjoint rank updates of the upper triangle, a partially pivoted LU solve.
void eigen_bin(std::vector<std::complex<double>>& bin, const WpeConfig& config) {
  using Vector = Eigen::VectorXcd;
  const auto frames = static_cast<Eigen::Index>(bin.size());
  const auto taps = static_cast<Eigen::Index>(config.taps), delay = static_cast<Eigen::Index>(config.delay);
  const Vector y = Eigen::Map<const Vector>(bin.data(), frames);
  Vector d = y;
  Eigen::MatrixXcd r(taps, taps);
  Vector cross(taps), stacked(taps);
  for (std::size_t pass = 0; pass < config.iterations; ++pass) {
    Eigen::VectorXd weight = d.cwiseAbs2();
    const double loudest = weight.maxCoeff();
    if (!(loudest > 0) || !std::isfinite(loudest)) break;
    weight = weight.cwiseMax(1e-10 * loudest).cwiseInverse();
    r.setZero();
    cross.setZero();
    for (Eigen::Index t = delay; t < frames; ++t) {
      for (Eigen::Index k = 0; k < taps; ++k) stacked[k] = t - delay - k >= 0 ? y[t - delay - k] : 0.0;
      r.selfadjointView<Eigen::Upper>().rankUpdate(stacked, weight[t]);
      cross += weight[t] * stacked * std::conj(y[t]);
    }
    const Eigen::MatrixXcd full = r.selfadjointView<Eigen::Upper>();
    const Vector g = full.partialPivLu().solve(cross);
    for (Eigen::Index t = delay; t < frames; ++t) {
      for (Eigen::Index k = 0; k < taps; ++k) stacked[k] = t - delay - k >= 0 ? y[t - delay - k] : 0.0;
      d[t] = y[t] - g.dot(stacked);
    }
  }
  Eigen::Map<Vector>(bin.data(), frames) = d;
}

void BM_BinWorkEigen(benchmark::State& state) {
  const Bins& bins = sample_bins();
  std::vector<std::complex<double>> bin;
  for (auto _ : state) {
    for (const auto& observed : bins.bins) {
      bin = observed;
      eigen_bin(bin, kConfig);
      benchmark::DoNotOptimize(bin.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bins.bins.size()));
}
BENCHMARK(BM_BinWorkEigen)->Unit(benchmark::kMillisecond);

void BM_Process(benchmark::State& state) {
  const std::vector<double>& x = reverberant_speech();
  const Wpe wpe = Wpe::with_threads(kConfig, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(wpe.process(x));
  // Seconds of sound per second of wall time.
  state.counters["realtime"] = benchmark::Counter(
      static_cast<double>(kSeconds) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Process)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

std::vector<float> fft_input() {
  const std::vector<double>& x = reverberant_speech();
  return {x.begin() + 48000, x.begin() + 48000 + 960};
}

void BM_RealFft960Pair(benchmark::State& state) {
  const auto fft = dsp::RealFft<float>::create(960);
  const std::vector<float> input = fft_input();
  dsp::FftVector<float> samples(input.begin(), input.end()), back(960);
  dsp::FftVector<std::complex<float>> bins(481);
  for (auto _ : state) {
    fft.forward(samples, bins);
    fft.inverse(bins, back);
    benchmark::DoNotOptimize(back.data());
  }
}
BENCHMARK(BM_RealFft960Pair);

void BM_FftwDirect960Pair(benchmark::State& state) {
  const std::vector<float> input = fft_input();
  auto* samples = fftwf_alloc_real(960);
  auto* back = fftwf_alloc_real(960);
  auto* bins = fftwf_alloc_complex(481);
  fftwf_plan forward = fftwf_plan_dft_r2c_1d(960, samples, bins, FFTW_ESTIMATE);
  fftwf_plan inverse = fftwf_plan_dft_c2r_1d(960, bins, back, FFTW_ESTIMATE);
  std::copy(input.begin(), input.end(), samples);
  for (auto _ : state) {
    fftwf_execute(forward);
    fftwf_execute(inverse);
    benchmark::DoNotOptimize(back);
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_free(samples);
  fftwf_free(back);
  fftwf_free(bins);
}
BENCHMARK(BM_FftwDirect960Pair);

}  // namespace

BENCHMARK_MAIN();
