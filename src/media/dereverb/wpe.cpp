#include "media/dereverb/wpe.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <system_error>
#include <thread>

#include "core/program_stop.h"
#include "media/dereverb/bin_work.h"

namespace corvelin::dereverb {
namespace {

// Periodic Blackman: the divisor is N, so the window tiles at whole hops.
std::vector<double> blackman(std::size_t n) {
  std::vector<double> w(n);
  const double step = 2.0 * std::numbers::pi / static_cast<double>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = step * static_cast<double>(i);
    w[i] = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2.0 * x);
  }
  return w;
}

void run_bins(std::span<std::complex<double>> piece, std::size_t frames, const WpeConfig& config) {
  BinWork work = BinWork::create(frames, config.taps);
  for (std::size_t start = 0; start < piece.size(); start += frames) work.run(piece.subspan(start, frames), config);
}

}  // namespace

Wpe::Wpe(const WpeConfig& config, std::size_t threads)
    : config_(config),
      threads_(std::max<std::size_t>(threads, 1)),
      analysis_(blackman(config.fft_size)),
      synthesis_(biorthogonal(analysis_, config.hop)),
      fft_(dsp::RealFft<double>::create(config.fft_size)) {}

Wpe Wpe::with_threads(const WpeConfig& config, std::size_t threads) {
  // Checked in every build: a frame that is not whole hops cannot be put back together.
  if (config.hop == 0 || config.fft_size == 0 || config.fft_size % config.hop != 0)
    stop_program("the STFT size is a whole number of hops");
  return Wpe(config, threads);
}

std::vector<double> Wpe::biorthogonal(std::span<const double> window, std::size_t hop) {
  if (hop == 0) stop_program("the STFT size is a whole number of hops");
  std::vector<double> sums(hop, 0.0);
  for (std::size_t i = 0; i < window.size(); ++i) sums[i % hop] += window[i] * window[i];
  std::vector<double> synthesis(window.size());
  for (std::size_t i = 0; i < window.size(); ++i) synthesis[i] = window[i] / std::max(sums[i % hop], 1e-300);
  return synthesis;
}

std::vector<double> Wpe::process(std::span<const double> signal) const {
  const std::size_t length = signal.size();
  if (length == 0) return {};
  const std::size_t n = config_.fft_size, hop = config_.hop, pad = n - hop;
  const std::size_t padded = length + 2 * pad;
  const std::size_t frames = n >= padded ? 1 : (padded - n + hop - 1) / hop + 1;
  const std::size_t bins = fft_.bins();

  // Analysis, stored bin-major so each bin's frames are contiguous for its solver.
  std::vector<std::complex<double>> spectrum(bins * frames);
  dsp::FftVector<double> frame(n);
  dsp::FftVector<std::complex<double>> values(bins);
  for (std::size_t f = 0; f < frames; ++f) {
    // Frame f starts at input sample f·hop − pad.
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = f * hop + i;  // position in the padded signal
      frame[i] = at >= pad && at - pad < length ? signal[at - pad] * analysis_[i] : 0.0;
    }
    fft_.forward(frame, values);
    for (std::size_t b = 0; b < bins; ++b) spectrum[b * frames + f] = values[b];
  }

  filter(spectrum, frames);

  // Synthesis by overlap-add of the synthesis-windowed inverse transforms.
  std::vector<double> out(n + frames * hop, 0.0);
  const double scale = 1.0 / static_cast<double>(n);
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::size_t b = 0; b < bins; ++b) values[b] = spectrum[b * frames + f];
    values[0].imag(0);
    if (n % 2 == 0) values[n / 2].imag(0);
    fft_.inverse(values, frame);
    double* into = out.data() + f * hop;
    for (std::size_t j = 0; j < n; ++j) into[j] += frame[j] * scale * synthesis_[j];
  }
  return {out.begin() + static_cast<std::ptrdiff_t>(pad), out.begin() + static_cast<std::ptrdiff_t>(pad + length)};
}

void Wpe::filter(std::span<std::complex<double>> spectrum, std::size_t frames) const {
  if (frames == 0 || spectrum.empty()) return;
  const std::size_t bins = spectrum.size() / frames;
  const std::size_t per_worker = (bins + threads_ - 1) / threads_;
  const WpeConfig config = config_;
  if (per_worker >= bins) return run_bins(spectrum, frames, config);

  // Each worker owns a contiguous range of bins, so nothing is shared; bins are solved alone, so the result
  // does not depend on how they are split.
  std::vector<std::jthread> workers;
  workers.reserve(threads_);
  for (std::size_t first = 0; first < bins; first += per_worker) {
    const std::size_t count = std::min(per_worker, bins - first);
    const std::span<std::complex<double>> piece = spectrum.subspan(first * frames, count * frames);
    try {
      workers.emplace_back([piece, frames, config] { run_bins(piece, frames, config); });
    } catch (const std::system_error&) {
      // No thread to be had: these bins run here.
      run_bins(piece, frames, config);
    }
  }
}

}  // namespace corvelin::dereverb
