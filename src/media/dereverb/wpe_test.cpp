#include "media/dereverb/wpe.h"

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "media/dereverb/bin_work.h"

namespace corvelin::dereverb {
namespace {

const WpeConfig job_config{1536, 384, 15, 3, 3};

std::vector<double> noise(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0.0, 0.3);
  std::vector<double> x(n);
  for (double& v : x) v = normal(random);
  return x;
}

std::vector<std::complex<double>> complex_noise(std::size_t n, unsigned seed) {
  const std::vector<double> parts = noise(2 * n, seed);
  std::vector<std::complex<double>> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = {parts[2 * i], parts[2 * i + 1]};
  return x;
}

bool same_bits(std::span<const std::complex<double>> a, std::span<const std::complex<double>> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<std::uint64_t>(a[i].real()) != std::bit_cast<std::uint64_t>(b[i].real()) ||
        std::bit_cast<std::uint64_t>(a[i].imag()) != std::bit_cast<std::uint64_t>(b[i].imag()))
      return false;
  return true;
}

// Analysis times synthesis window summed over the frames covering a sample is 1 at every residue of the hop,
// which is what makes an untouched spectrum come back exactly.
TEST(WpeWindows, AnalysisTimesSynthesisSumsToOneAtEveryHopResidue) {
  for (auto [n, hop] : {std::pair{1536, 384}, {960, 480}, {8, 2}, {6, 3}, {4, 4}}) {
    SCOPED_TRACE(::testing::Message() << n << "/" << hop);
    const Wpe wpe = Wpe::with_threads({std::size_t(n), std::size_t(hop), 2, 1, 1}, 1);
    const std::vector<double>& w = wpe.analysis_window();
    const std::vector<double>& s = wpe.synthesis_window();
    ASSERT_EQ(w.size(), std::size_t(n));
    // Periodic Blackman: zero at the start, one in the middle.
    EXPECT_NEAR(w[0], 0.0, 1e-15);
    EXPECT_NEAR(w[std::size_t(n / 2)], 1.0, 1e-15);
    for (int k = 0; k < hop; ++k) {
      double sum = 0;
      for (int i = k; i < n; i += hop) sum += w[std::size_t(i)] * s[std::size_t(i)];
      // The residue where every piece of the window is zero (4/4) gives nothing to undo.
      if (n == hop && k == 0) continue;
      EXPECT_NEAR(sum, 1.0, 1e-12) << "residue " << k;
    }
  }
}

// With no re-weighting passes the method is analysis then synthesis, so every length comes back as it went in;
// trivial signals come back exactly whatever the passes.
TEST(WpeProcess, LengthsAndReconstruction) {
  const Wpe identity = Wpe::with_threads({1536, 384, 15, 3, 0}, 2);
  for (std::size_t length : {1u, 2u, 383u, 384u, 1535u, 1536u, 1537u, 9000u}) {
    SCOPED_TRACE(length);
    const std::vector<double> x = noise(length, 7);
    const std::vector<double> y = identity.process(x);
    ASSERT_EQ(y.size(), length);
    for (std::size_t i = 0; i < length; ++i) ASSERT_NEAR(y[i], x[i], 1e-12) << i;
  }

  const Wpe wpe = Wpe::with_threads(job_config, 4);
  EXPECT_TRUE(wpe.process(std::vector<double>{}).empty());
  EXPECT_EQ(wpe.process(std::vector<double>{0.5}).size(), 1u);
  const std::vector<double> zeros(20000, 0.0);
  EXPECT_EQ(wpe.process(zeros), zeros);
}

// A non-finite sample reaches every bin of the frames around it, so every bin is passed through as it came:
// the channel keeps its length and, away from the bad sample, comes back as it went in.
TEST(WpeProcess, NonFiniteSamplesPassTheirBinsThrough) {
  const Wpe wpe = Wpe::with_threads(job_config, 2);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    std::vector<double> x = noise(12000, 3);
    x[6000] = bad;
    const std::vector<double> y = wpe.process(x);
    ASSERT_EQ(y.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
      if (i + 1536 < 6000 || i > 6000 + 1536) {
        ASSERT_NEAR(y[i], x[i], 1e-12) << i;
      }
  }
}

TEST(WpeProcess, ResultsDoNotDependOnTheThreadCount) {
  const std::vector<double> x = noise(48000, 11);
  const std::vector<double> one = Wpe::with_threads(job_config, 1).process(x);
  for (std::size_t threads : {0u, 3u, 4u, 1000u}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(Wpe::with_threads(job_config, threads).process(x), one);
  }
}

// A room: bursts of noise through an exponentially decaying train of echoes (every 2,000 samples, each 0.8 of
// the last, so about 0.75 s to fall by 60 dB at 48 kHz). The late reverberation in the gaps between bursts
// drops clearly; the bursts themselves keep most of their energy.
TEST(WpeProcess, ReverberantTailOfASyntheticRoomDrops) {
  constexpr std::size_t rate = 48000, length = 4 * rate;
  constexpr std::size_t burst = rate / 4, period = rate * 3 / 4, echo = 2000;
  std::vector<double> dry = noise(length, 5);
  for (std::size_t i = 0; i < length; ++i)
    if (i % period >= burst) dry[i] = 0;
  std::vector<double> wet(length, 0.0);
  for (std::size_t i = 0; i < length; ++i) wet[i] = dry[i] + (i >= echo ? 0.8 * wet[i - echo] : 0.0);

  const std::vector<double> out = Wpe::with_threads(job_config, 4).process(wet);
  ASSERT_EQ(out.size(), wet.size());
  // Late tail: from 50 ms after each burst ends to the next burst; the bursts' own samples apart.
  double tail_in = 0, tail_out = 0, burst_in = 0, burst_out = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const std::size_t phase = i % period;
    if (phase >= burst + rate / 20) {
      tail_in += wet[i] * wet[i];
      tail_out += out[i] * out[i];
    } else if (phase < burst) {
      burst_in += wet[i] * wet[i];
      burst_out += out[i] * out[i];
    }
  }
  EXPECT_LT(10 * std::log10(tail_out / tail_in), -12.0);
  EXPECT_GT(10 * std::log10(burst_out / burst_in), -6.0);
}

TEST(BinWork, FramesBeforeTheDelayNeverChange) {
  const WpeConfig config{1536, 384, 4, 3, 3};
  const std::vector<std::complex<double>> observed = complex_noise(200, 21);
  std::vector<std::complex<double>> bin = observed;
  BinWork work = BinWork::create(bin.size(), config.taps);
  work.run(bin, config);
  for (std::size_t t = 0; t < config.delay; ++t) EXPECT_EQ(bin[t], observed[t]) << t;
  std::size_t changed = 0;
  for (std::size_t t = config.delay; t < bin.size(); ++t) changed += bin[t] != observed[t];
  EXPECT_GT(changed, bin.size() / 2);
  for (const auto& v : bin) ASSERT_TRUE(std::isfinite(v.real()) && std::isfinite(v.imag()));

  // The scratch is reused bin after bin: a second bin through the same scratch gives what fresh scratch gives.
  std::vector<std::complex<double>> again = complex_noise(200, 22), fresh = again;
  work.run(again, config);
  BinWork::create(fresh.size(), config.taps).run(fresh, config);
  EXPECT_TRUE(same_bits(again, fresh));
}

// Bins the solver cannot or must not touch come back bit for bit.
TEST(BinWork, TroubledBinsPassThroughUnchanged) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<std::complex<double>> bin;
    std::size_t taps;
  };
  std::vector<std::complex<double>> with_nan = complex_noise(120, 1), with_inf = complex_noise(120, 2);
  with_nan[60] = {nan, 0.0};
  with_inf[5] = {0.0, inf};
  std::vector<std::complex<double>> tone(120, {0.0, 0.0});
  // A tone only in the last few frames: the delayed taps see two of them, a correlation of rank 2.
  for (std::size_t t = 115; t < 120; ++t) tone[t] = std::polar(0.8, 0.3 * static_cast<double>(t));
  const std::vector<Case> cases = {
      {"silent", std::vector<std::complex<double>>(120, {0.0, 0.0}), 15},
      {"not a number", with_nan, 15},
      {"infinite", with_inf, 15},
      {"singular", tone, 15},
      {"fewer frames than taps after the delay", complex_noise(10, 3), 15},
      {"delay past the last frame", complex_noise(3, 4), 2},
      {"no taps", complex_noise(50, 5), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::complex<double>> bin = c.bin;
    BinWork::create(bin.size(), c.taps).run(bin, {1536, 384, c.taps, 3, 3});
    EXPECT_TRUE(same_bits(bin, c.bin));
  }
}

TEST(WpeDeathTest, ProgrammingErrorsStopTheProgram) {
  EXPECT_DEATH(Wpe::with_threads({1536, 0, 15, 3, 3}, 1), "the STFT size is a whole number of hops");
  EXPECT_DEATH(Wpe::with_threads({1536, 500, 15, 3, 3}, 1), "the STFT size is a whole number of hops");
  std::vector<std::complex<double>> bin(9);
  EXPECT_DEATH(BinWork::create(10, 4).run(bin, job_config), "a bin of 9 frames given to scratch made for 10");
}

}  // namespace
}  // namespace corvelin::dereverb
