#pragma once
// A real FFT of 2^log2n points in the packed split layout the sound code works with: forward gives n/2
// real and n/2 imaginary values, re[0] holding the DC term and im[0] the Nyquist term, bins 1 … n/2 − 1
// after them. Neither direction scales: forward values are twice the plain DFT, and forward then inverse
// multiplies a signal by 2n. Single precision.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace corvelin::dsp {

struct SplitComplex {
  std::vector<float> re;
  std::vector<float> im;
};

class Fft {
 public:
  // Stops the program with "fft_setup({}) failed" when no transform of that size can be made
  // (log2n of 0, or too large).
  static Fft create(std::uint32_t log2n);

  std::uint32_t log2n() const { return log2n_; }
  std::size_t size() const { return std::size_t{1} << log2n_; }

  // The first n samples, missing ones counting as zero.
  SplitComplex forward(std::span<const float> samples);
  // The same into `out`, whose halves keep their memory from call to call.
  void forward(std::span<const float> samples, SplitComplex& out);
  // n samples from the first n/2 values of each half; shorter halves stop the program.
  std::vector<float> inverse(std::span<const float> re, std::span<const float> im);
  // The same into `out`, resized to n.
  void inverse(std::span<const float> re, std::span<const float> im, std::vector<float>& out);

 private:
  struct Plan;
  struct PlanDeleter {
    void operator()(Plan* plan) const;
  };

  Fft(std::uint32_t log2n, std::unique_ptr<Plan, PlanDeleter> plan) : log2n_(log2n), plan_(std::move(plan)) {}

  std::uint32_t log2n_;
  // The transform keeps working memory inside its plan, so a Fft is used by one thread at a time.
  std::unique_ptr<Plan, PlanDeleter> plan_;
};

}  // namespace corvelin::dsp
