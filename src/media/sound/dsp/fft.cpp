/*
 * Wraps the real transforms of KISS FFT for power-of-two sizes, with spectra held as separate real
 * and imaginary halves. create() allocates both directions and the work buffers once, and later
 * calls reuse them. forward() and inverse() share the bins buffer, so calls on one object must not
 * overlap.
 */
#include "media/sound/dsp/fft.h"

#include <algorithm>

#include <fmt/format.h>
#include <kiss_fftr.h>

#include "core/program_stop.h"

namespace corvelin::dsp {

struct Fft::Plan {
  kiss_fftr_cfg forward = nullptr;
  kiss_fftr_cfg inverse = nullptr;
  std::vector<kiss_fft_scalar> samples;
  std::vector<kiss_fft_cpx> bins;  // n/2 + 1: DC to Nyquist
};

void Fft::PlanDeleter::operator()(Plan* plan) const {
  kiss_fftr_free(plan->forward);
  kiss_fftr_free(plan->inverse);
  delete plan;
}

Fft Fft::create(std::uint32_t log2n) {
  // The real transform needs an even size, and the size must fit the library's int.
  constexpr std::uint32_t largest = 30;
  std::unique_ptr<Plan, PlanDeleter> plan(new Plan);
  if (log2n >= 1 && log2n <= largest) {
    const int n = 1 << log2n;
    plan->forward = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    plan->inverse = kiss_fftr_alloc(n, 1, nullptr, nullptr);
  }
  // A size out of range leaves both pointers null, so this one check covers it as well as a failed
  // allocation. It must come before the resizes, where log2n - 1 would wrap for 0.
  if (!plan->forward || !plan->inverse) stop_program(fmt::format("fft_setup({}) failed", log2n));
  plan->samples.resize(std::size_t{1} << log2n);
  plan->bins.resize((std::size_t{1} << (log2n - 1)) + 1);
  return Fft(log2n, std::move(plan));
}

SplitComplex Fft::forward(std::span<const float> samples) {
  SplitComplex out;
  forward(samples, out);
  return out;
}

void Fft::forward(std::span<const float> samples, SplitComplex& out) {
  const std::size_t n = size(), half = n / 2;
  const std::size_t given = std::min(samples.size(), n);
  // Short input is padded with zeros, and samples beyond n are ignored.
  std::copy_n(samples.begin(), given, plan_->samples.begin());
  std::fill(plan_->samples.begin() + static_cast<std::ptrdiff_t>(given), plan_->samples.end(), 0.0f);
  kiss_fftr(plan_->forward, plan_->samples.data(), plan_->bins.data());

  const std::vector<kiss_fft_cpx>& bins = plan_->bins;
  out.re.resize(half);
  out.im.resize(half);
  // The DC and Nyquist bins of a real signal have no imaginary part, so Nyquist goes into im[0].
  // With n = 8, bins 0 to 4 fit into 4 pairs.
  out.re[0] = 2.0f * bins[0].r;
  out.im[0] = 2.0f * bins[half].r;
  for (std::size_t k = 1; k < half; ++k) {
    out.re[k] = 2.0f * bins[k].r;
    out.im[k] = 2.0f * bins[k].i;
  }
}

std::vector<float> Fft::inverse(std::span<const float> re, std::span<const float> im) {
  std::vector<float> out;
  inverse(re, im, out);
  return out;
}

void Fft::inverse(std::span<const float> re, std::span<const float> im, std::vector<float>& out) {
  const std::size_t n = size(), half = n / 2;
  if (re.size() < half || im.size() < half)
    stop_program(fmt::format("an inverse transform of {} points needs {} values in each half, not {} and {}", n, half,
                             re.size(), im.size()));
  std::vector<kiss_fft_cpx>& bins = plan_->bins;
  // Undoes the packing but not the factor of 2, and the library does not scale either: forward
  // then inverse returns the input times 2n, or 16 for n = 8.
  bins[0] = {re[0], 0.0f};
  bins[half] = {im[0], 0.0f};
  for (std::size_t k = 1; k < half; ++k) bins[k] = {re[k], im[k]};
  out.resize(n);
  kiss_fftri(plan_->inverse, bins.data(), out.data());
}

}  // namespace corvelin::dsp
