/*
 * Checks Fft against a slow, independent DFT and against itself. A fixed signal goes through
 * forward and is compared with dft, then through forward and inverse to show the overall gain.
 * Further cases cover short and long inputs and the arguments that stop the program. Transform
 * results are held to tolerances that grow with the size, while padding and truncation must match
 * exactly.
 */
#include "media/sound/dsp/fft.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::dsp {
namespace {

// Deterministic, so a failure repeats: a sine plus a weaker cosine whose phase grows with the
// square of the index.
std::vector<float> ramp_signal(std::size_t n) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto t = static_cast<double>(i);
    x[i] = static_cast<float>(std::sin(0.37 * t) + 0.25 * std::cos(1.9 * t * t));
  }
  return x;
}

// The plain DFT, in double precision.
std::vector<std::complex<double>> dft(const std::vector<float>& x) {
  const std::size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  // Taking k * t modulo n keeps the angle within one turn and leaves its point on the circle
  // unchanged: for n = 8, k = 5, t = 7 the product 35 becomes 3.
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t t = 0; t < n; ++t)
      out[k] += static_cast<double>(x[t]) *
                std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k * t % n) / static_cast<double>(n));
  return out;
}

TEST(Fft, ForwardIsTwiceTheDftPackedWithNyquistInTheFirstImaginary) {
  // Size 2 has half = 1, so its bin loop is empty and DC and Nyquist alone are checked.
  for (std::uint32_t log2n : {1u, 3u, 6u, 10u}) {
    SCOPED_TRACE(log2n);
    Fft fft = Fft::create(log2n);
    const std::size_t n = fft.size(), half = n / 2;
    const std::vector<float> x = ramp_signal(n);
    const std::vector<std::complex<double>> expected = dft(x);
    const SplitComplex got = fft.forward(x);
    ASSERT_EQ(got.re.size(), half);
    ASSERT_EQ(got.im.size(), half);
    const double tolerance = 1e-5 * static_cast<double>(n);
    EXPECT_NEAR(got.re[0], 2.0 * expected[0].real(), tolerance);
    EXPECT_NEAR(got.im[0], 2.0 * expected[half].real(), tolerance);
    for (std::size_t k = 1; k < half; ++k) {
      EXPECT_NEAR(got.re[k], 2.0 * expected[k].real(), tolerance) << k;
      EXPECT_NEAR(got.im[k], 2.0 * expected[k].imag(), tolerance) << k;
    }
  }
}

TEST(Fft, ForwardPadsShortInputAndIgnoresExtraSamples) {
  Fft fft = Fft::create(3);
  const std::vector<float> three{0.5f, -1.0f, 2.0f}, padded{0.5f, -1.0f, 2.0f, 0, 0, 0, 0, 0};
  EXPECT_EQ(fft.forward(three).re, fft.forward(padded).re);
  EXPECT_EQ(fft.forward(three).im, fft.forward(padded).im);

  const std::vector<float> twenty = ramp_signal(20);
  const std::vector<float> first_eight(twenty.begin(), twenty.begin() + 8);
  EXPECT_EQ(fft.forward(twenty).re, fft.forward(first_eight).re);
  EXPECT_EQ(fft.forward(twenty).im, fft.forward(first_eight).im);

  // Eight ones sum to 8, doubled to 16 at DC; the alternating sum at Nyquist cancels to 0.
  const SplitComplex ones = fft.forward(std::vector<float>(8, 1.0f));
  EXPECT_EQ(ones.re, (std::vector<float>{16, 0, 0, 0}));
  EXPECT_EQ(ones.im, (std::vector<float>{0, 0, 0, 0}));
}

TEST(Fft, ForwardThenInverseScalesByTwiceTheSize) {
  for (std::uint32_t log2n : {1u, 4u, 9u}) {
    Fft fft = Fft::create(log2n);
    const std::size_t n = fft.size();
    const std::vector<float> x = ramp_signal(n);
    const SplitComplex spectrum = fft.forward(x);
    const std::vector<float> back = fft.inverse(spectrum.re, spectrum.im);
    ASSERT_EQ(back.size(), n);
    // At n = 512 the factor is 1024 and the allowed error 0.512.
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(back[i], 2.0 * static_cast<double>(n) * x[i], 1e-3 * n) << i;
  }
}

TEST(FftDeathTest, ImpossibleSizesAndShortHalvesStopTheProgram) {
  EXPECT_DEATH(Fft::create(0), "fft_setup\\(0\\) failed");
  EXPECT_DEATH(Fft::create(40), "fft_setup\\(40\\) failed");
  Fft fft = Fft::create(3);
  // Size 8 needs four values per half, so here the real half alone is short.
  const std::vector<float> three(3), four(4);
  EXPECT_DEATH(fft.inverse(three, four), "needs 4 values in each half");
}

}  // namespace
}  // namespace corvelin::dsp
