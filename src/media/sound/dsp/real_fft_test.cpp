/*
 * Checks RealFft in both precisions against a direct double-precision DFT, then sends the same
 * bins back through the inverse. The sizes and array offsets are chosen to reach odd, even and
 * tiny transforms and both kinds of plan. A further test creates handles concurrently, so that
 * plan lookup and execution overlap, and the last covers the lengths that stop the program.
 */
#include "media/sound/dsp/real_fft.h"

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::dsp {
namespace {

// The extra 1 at index 7 is a single-sample spike; sizes 1 and 2 are too short to contain it.
template <typename T>
std::vector<T> real_fft_signal(std::size_t n) {
  std::vector<T> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto t = static_cast<double>(i);
    x[i] = static_cast<T>(std::sin(0.37 * t) + 0.25 * std::cos(1.9 * t * t / 1000.0) + (i == 7 ? 1.0 : 0.0));
  }
  return x;
}

// The plain DFT in double precision, bins 0 … n/2.
template <typename T>
std::vector<std::complex<double>> bins_by_direct_dft(const std::vector<T>& x) {
  const std::size_t n = x.size();
  std::vector<std::complex<double>> out(n / 2 + 1);
  for (std::size_t k = 0; k < out.size(); ++k)
    for (std::size_t t = 0; t < n; ++t)
      out[k] += static_cast<double>(x[t]) *
                std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k * t % n) / static_cast<double>(n));
  return out;
}

template <typename T>
class RealFftTest : public testing::Test {};
using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(RealFftTest, Precisions);

// The forward transform is the unscaled DFT, and the inverse brings the signal back times n, whether the
// arrays are aligned for the vectorised plans or deliberately one element off.
TYPED_TEST(RealFftTest, MatchesTheDftAndRoundTripsTimesN) {
  using T = TypeParam;
  const double tolerance = std::is_same_v<T, float> ? 2e-4 : 1e-11;
  // 960, 1536 and 2 are even and end in a Nyquist bin; 15 is odd and stops at bin 7 without one; 1
  // has DC alone.
  for (std::size_t n : {960u, 1536u, 1u, 2u, 15u}) {
    for (bool aligned : {true, false}) {
      SCOPED_TRACE(testing::Message() << n << (aligned ? " aligned" : " unaligned"));
      const RealFft<T> fft = RealFft<T>::create(n);
      ASSERT_EQ(fft.size(), n);
      ASSERT_EQ(fft.bins(), n / 2 + 1);
      const std::vector<T> x = real_fft_signal<T>(n);
      const std::size_t shift = aligned ? 0 : 1;
      // One spare element lets the data start at index 1, which is 4 or 8 bytes past the 64-byte
      // boundary, and still hold n values.
      FftVector<T> samples(n + 1);
      FftVector<std::complex<T>> bins(fft.bins() + 1);
      std::copy(x.begin(), x.end(), samples.begin() + static_cast<std::ptrdiff_t>(shift));
      const std::span<T> in(samples.data() + shift, n);
      const std::span<std::complex<T>> out(bins.data() + shift, fft.bins());
      fft.forward(in, out);

      const std::vector<std::complex<double>> expected = bins_by_direct_dft(x);
      // The tolerance follows the largest bin; starting from 1 keeps it from shrinking with a weak
      // spectrum.
      double scale = 1;
      for (const auto& v : expected) scale = std::max(scale, std::abs(v));
      for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(out[k].real(), expected[k].real(), tolerance * scale) << "bin " << k;
        EXPECT_NEAR(out[k].imag(), expected[k].imag(), tolerance * scale) << "bin " << k;
      }
      // The input is only read.
      for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(in[i], x[i]);

      std::vector<T> back(n);
      // Has to come after the bin checks, since the inverse may overwrite its bins.
      fft.inverse(out, back);
      for (std::size_t i = 0; i < n; ++i)
        EXPECT_NEAR(back[i], static_cast<double>(n) * x[i], tolerance * scale * static_cast<double>(n)) << i;
    }
  }
}

// Handles of one size made on many threads at once share the plans and agree bit for bit.
TEST(RealFft, HandlesMadeAndUsedOnManyThreadsAgree) {
  const std::vector<double> x = real_fft_signal<double>(1536);
  // 769 is 1536 / 2 + 1. Each result is sized up front and written by one thread, so no lock is
  // needed; x can be shared because forward only reads it.
  std::vector<std::vector<std::complex<double>>> results(6, std::vector<std::complex<double>>(769));
  {
    // The threads join at the closing brace of this block, so the results are complete before they
    // are compared.
    std::vector<std::jthread> threads;
    for (auto& result : results)
      threads.emplace_back([&x, &result] {
        const RealFft<double> fft = RealFft<double>::create(1536);
        for (int i = 0; i < 50; ++i) fft.forward(x, result);
      });
  }
  for (const auto& result : results) EXPECT_EQ(result, results.front());
}

TEST(RealFftDeathTest, WrongLengthsStopTheProgram) {
  const RealFft<float> fft = RealFft<float>::create(8);
  std::vector<float> samples(7);
  // Five bins are right for 8 points, so the sample count alone causes the stop.
  std::vector<std::complex<float>> bins(5);
  EXPECT_DEATH(fft.forward(samples, bins), "a forward FFT of 8 points given 7 samples and 5 bins");
  EXPECT_DEATH(RealFft<double>::create(0), "no real FFT of 0 points");
}

}  // namespace
}  // namespace corvelin::dsp
