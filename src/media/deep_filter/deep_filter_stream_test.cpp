#include "media/deep_filter/deep_filter_stream.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "media/deep_filter/testing/test_model.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/onnx/testing/loaded_runtime.h"

namespace corvelin::deep_filter {
namespace {

using testing_support::ScratchFolder;
using testing_support::TestDeepFilterModel;

constexpr float kRate = 48000;

// A model whose every frame has this local SNR and band gains of one, no deep filter coefficients.
TestDeepFilterModel with_snr(float lsnr) {
  TestDeepFilterModel model;
  model.lsnr = lsnr;
  model.gains.assign(kErbBands, 1.0f);
  return model;
}

// Coefficients that copy tap `tap` of every deep-filter bin: Y_k = X_(f - 2 + tap),k.
std::vector<float> copying_tap(std::size_t tap) {
  std::vector<float> coefs(kCoefficientsPerFrame, 0.0f);
  for (std::size_t k = 0; k < kSpectrumBins; ++k) coefs[k * kFilterTaps * 2 + tap * 2] = 1.0f;
  return coefs;
}

// `frames` interleaved frames of `channels` channels, each channel a sum of sines of its own.
std::vector<float> tones(std::size_t frames, const std::vector<std::vector<float>>& hertz_per_channel) {
  const std::size_t channels = hertz_per_channel.size();
  std::vector<float> samples(frames * channels);
  for (std::size_t i = 0; i < frames; ++i)
    for (std::size_t c = 0; c < channels; ++c)
      for (const float hz : hertz_per_channel[c])
        samples[i * channels + c] +=
            0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate + c));
  return samples;
}

// The amplitude of a sine of `hz` in channel c of `samples` over [from, from + 960), which holds whole periods
// of the frequencies used here.
double amplitude(const std::vector<float>& samples, std::size_t channels, std::size_t c, float hz, std::size_t from) {
  double re = 0, im = 0;
  constexpr std::size_t kSpan = 960;
  for (std::size_t i = from; i < from + kSpan; ++i) {
    const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / kRate;
    re += samples[i * channels + c] * std::cos(phase);
    im += samples[i * channels + c] * std::sin(phase);
  }
  return 2 * std::hypot(re, im) / kSpan;
}

class DeepFilterStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(onnx::loaded_runtime()) << "ONNX Runtime did not load"; }

  // A net whose channel c runs models[c].
  DeepFilterNet net_of(const std::vector<TestDeepFilterModel>& models) {
    DeepFilterNet net;
    for (std::size_t c = 0; c < models.size(); ++c) {
      const auto folder = scratch_.path() / std::to_string(folders_++);
      testing_support::write_test_deep_filter_model(folder, models[c]);
      auto loaded = DeepFilterNet::load_with_threads(folder, 1, 1);
      EXPECT_TRUE(loaded) << loaded.error().text();
      if (loaded) net.channels.push_back(std::move(loaded->channels.front()));
    }
    return net;
  }

  // Everything the stream gives for `samples` pushed in pieces of `piece` frames, then finished.
  std::vector<float> denoise(DeepFilterNet& net, std::size_t batch, const std::vector<float>& samples,
                             std::size_t piece) {
    auto stream = DeepFilterStream::held(std::ref(net), {}, batch);
    const std::size_t channels = stream.channel_count();
    std::vector<float> out;
    for (std::size_t at = 0; at < samples.size(); at += piece * channels) {
      const std::size_t count = std::min(piece * channels, samples.size() - at);
      auto pushed = stream.push(std::span(samples).subspan(at, count), out);
      EXPECT_TRUE(pushed) << pushed.error().text();
    }
    auto finished = stream.finish(out);
    EXPECT_TRUE(finished) << finished.error().text();
    return out;
  }

  ScratchFolder scratch_{"deep-filter-stream"};
  std::size_t folders_ = 0;
};

// With a batch of one, output trails by three hops plus the unfinished one; larger batches release in steps of
// whole batches; finish gives the rest, so every pushed sample comes out once and where it went in.
TEST_F(DeepFilterStreamTest, OutputTrailsInputAndFinishReleasesEverySampleOnce) {
  struct Case {
    std::size_t frames, batch, channels, released;
  };
  const Case cases[] = {
      {479, 1, 1, 0},     {1920, 1, 1, 480},  {0, 1, 1, 0},       {1000, 1, 1, 0},
      {1000, 1000, 2, 0}, {5000, 1, 2, 3360}, {5000, 4, 1, 2400}, {5000, 1000, 1, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(::testing::Message() << test.frames << " frames, batch " << test.batch << ", " << test.channels
                                      << " channels");
    auto net = std::make_unique<DeepFilterNet>(net_of(std::vector(test.channels, with_snr(40))));
    auto stream = DeepFilterStream::held(std::move(net), {}, test.batch);
    ASSERT_EQ(stream.channel_count(), test.channels);
    const std::vector<float> input = tones(test.frames, std::vector<std::vector<float>>(test.channels, {440, 3000}));

    std::vector<float> out;
    ASSERT_TRUE(stream.push(input, out));
    EXPECT_EQ(out.size(), test.released * test.channels);
    ASSERT_TRUE(stream.finish(out));
    ASSERT_EQ(out.size(), input.size());
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], input[i], 1e-5) << "at " << i;
  }
}

// The history of spectra and the model's rows must line up whatever the pieces pushed and the frames per run.
TEST_F(DeepFilterStreamTest, PiecesAndBatchesDoNotChangeTheSound) {
  TestDeepFilterModel model = with_snr(12);
  for (std::size_t b = 0; b < kErbBands; ++b) model.gains[b] = 0.2f + 0.6f * static_cast<float>(b % 5) / 4;
  for (std::size_t i = 0; i < kCoefficientsPerFrame; ++i)
    model.coefficients[i] = 0.4f * static_cast<float>(std::cos(0.37 * static_cast<double>(i)));
  DeepFilterNet net = net_of({model, model});
  const std::vector<float> input = tones(9000, {{440, 2500}, {1000, 9000}});

  const std::vector<float> whole = denoise(net, 1, input, input.size());
  ASSERT_EQ(whole.size(), input.size());
  EXPECT_GT(std::abs(whole[4000]), 1e-4);
  struct Case {
    std::size_t batch, piece;
  };
  for (const Case test : {Case{1, 1}, Case{1, 333}, Case{3, 479}, Case{7, 2000}, Case{1000, 481}}) {
    SCOPED_TRACE(::testing::Message() << "batch " << test.batch << ", pieces of " << test.piece);
    EXPECT_EQ(denoise(net, test.batch, input, test.piece), whole);
  }
}

// The largest local SNR over the channels gates every channel, and the largest gain of each band is every
// channel's gain, while each channel applies its own deep-filter coefficients to bins below 4.8 kHz.
TEST_F(DeepFilterStreamTest, ChannelsShareGatingAndGainsButKeepTheirOwnFilters) {
  struct Case {
    float snr_a, snr_b;
    double high_gain, low_a, low_b;
  };
  const Case cases[] = {
      {12, 12, 0.75, 1, 0},   // band gains and deep filters
      {-20, 12, 0.75, 1, 0},  // the louder channel's SNR counts
      {40, 12, 1, 1, 1},      // unchanged
      {-20, -30, 0, 0, 0},    // silenced
  };
  constexpr float kLow = 1000, kHigh = 15000;
  const std::vector<float> input = tones(9600, {{kLow, kHigh}, {kLow, kHigh}});
  for (const Case& test : cases) {
    SCOPED_TRACE(::testing::Message() << "SNR " << test.snr_a << " and " << test.snr_b);
    TestDeepFilterModel a, b;
    a.lsnr = test.snr_a;
    a.gains.assign(kErbBands, 0.25f);
    a.coefficients = copying_tap(2);
    b.lsnr = test.snr_b;
    b.gains.assign(kErbBands, 0.75f);
    DeepFilterNet net = net_of({a, b});
    const std::vector<float> out = denoise(net, 5, input, 700);
    ASSERT_EQ(out.size(), input.size());
    const double in_amplitude = amplitude(input, 2, 0, kLow, 4800);
    for (std::size_t c = 0; c < 2; ++c) {
      EXPECT_NEAR(amplitude(out, 2, c, kHigh, 4800) / in_amplitude, test.high_gain, 1e-3) << "channel " << c;
      EXPECT_NEAR(amplitude(out, 2, c, kLow, 4800) / in_amplitude, c == 0 ? test.low_a : test.low_b, 1e-3)
          << "channel " << c;
    }
  }
}

// Tap t of the deep filter reads frame f − 2 + t, and frames before the first read as zero spectra: copying
// tap t moves sound below 4.8 kHz by (2 − t) hops, and copying tap 0 leaves the first hop silent.
TEST_F(DeepFilterStreamTest, DeepFilterTapsReadNeighbouringFramesAndZerosBeforeTheStart) {
  const std::vector<float> input = tones(9600, {{1025}});
  for (std::size_t tap = 0; tap < kFilterTaps; ++tap) {
    SCOPED_TRACE(::testing::Message() << "tap " << tap);
    TestDeepFilterModel model = with_snr(0);
    model.gains.assign(kErbBands, 0.0f);
    model.coefficients = copying_tap(tap);
    DeepFilterNet net = net_of({model});
    const std::vector<float> out = denoise(net, 1, input, input.size());
    ASSERT_EQ(out.size(), input.size());
    const std::ptrdiff_t shift = (2 - static_cast<std::ptrdiff_t>(tap)) * static_cast<std::ptrdiff_t>(kHop);
    for (std::ptrdiff_t i = 2400; i < 7000; ++i) ASSERT_NEAR(out[i], input[i - shift], 1e-3) << "at " << i;
    if (tap == 0) {
      EXPECT_TRUE(std::all_of(out.begin(), out.begin() + kHop, [](float v) { return v == 0.0f; }));
    }
  }
}

// Samples that aren't numbers reach the spectra; a silenced frame still comes out as zeros.
TEST_F(DeepFilterStreamTest, SilencedFramesAreZeroEvenFromSamplesThatAreNotNumbers) {
  std::vector<float> input = tones(3000, {{440}});
  input[700] = std::numeric_limits<float>::quiet_NaN();
  input[1500] = std::numeric_limits<float>::infinity();
  DeepFilterNet net = net_of({with_snr(-20)});
  const std::vector<float> out = denoise(net, 1, input, 256);
  ASSERT_EQ(out.size(), input.size());
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(DeepFilterStreamTest, AFailedRunIsReturnedWithNothingWritten) {
  TestDeepFilterModel broken;
  broken.mask_bands = 16;
  struct Case {
    std::size_t frames;
    bool fails_in_push;
  };
  for (const Case test : {Case{1920, true}, Case{100, false}}) {
    SCOPED_TRACE(test.frames);
    DeepFilterNet net = net_of({broken});
    auto stream = DeepFilterStream::held(std::ref(net), {}, 1);
    std::vector<float> out(3, 7.0f);
    auto pushed = stream.push(tones(test.frames, {{440}}), out);
    auto result = test.fails_in_push ? std::move(pushed) : stream.finish(out);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().text().starts_with("DeepFilterNet through ONNX Runtime failed: "))
        << result.error().text();
    EXPECT_EQ(out, std::vector<float>(3, 7.0f));
  }
}

TEST_F(DeepFilterStreamTest, TakingANetZeroesItsCarriedStates) {
  DeepFilterNet net = net_of({with_snr(12)});
  const auto all_zero = [&net] {
    for (const Model* graph : {&net.channels[0].enc, &net.channels[0].erb, &net.channels[0].df})
      for (const std::vector<float>& state : graph->state)
        if (std::any_of(state.begin(), state.end(), [](float v) { return v != 0.0f; })) return false;
    return true;
  };
  denoise(net, 1, tones(4000, {{440}}), 4000);
  ASSERT_FALSE(all_zero());
  DeepFilterStream::held(std::ref(net), {}, 1);
  EXPECT_TRUE(all_zero());
}

}  // namespace
}  // namespace corvelin::deep_filter
