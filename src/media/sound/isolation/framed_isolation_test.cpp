/*
 * Pulls sound through framed suppressor units and compares what comes out with what went in.
 * Planar sources feed the units, and render_all joins the pulled blocks into one run per channel.
 * One test swaps in a suppressor that only delays, so that framing and scaling can be held to
 * exact equality; the others open the platform's suppressor. Where output is compared with input,
 * the two are shifted by 960 frames, the latency the unit reports.
 */
#include "media/sound/isolation/framed_isolation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/sound/testing/test_signals.h"

namespace corvelin::av::audio::rnnoise {
namespace {

// A source over fixed planar sound, silence after its end.
IsolationSource planar_source(std::vector<std::vector<float>> sound) {
  // An IsolationSource is a std::function and needs a copyable callable; with the position shared,
  // every copy reads on from the same place.
  auto position = std::make_shared<std::size_t>(0);
  auto data = std::make_shared<std::vector<std::vector<float>>>(std::move(sound));
  return [position, data](std::span<const std::span<float>> channels, std::size_t frames) {
    for (std::size_t c = 0; c < channels.size() && c < data->size(); ++c)
      for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t at = *position + i;
        channels[c][i] = at < (*data)[c].size() ? (*data)[c][at] : 0.0f;
      }
    *position += frames;
  };
}

// Channel c of interleaved sound.
std::vector<std::vector<float>> planar(const std::vector<float>& interleaved, std::size_t channels) {
  std::vector<std::vector<float>> out(channels);
  for (std::size_t i = 0; i < interleaved.size(); ++i) out[i % channels].push_back(interleaved[i]);
  return out;
}

// Everything a unit renders for `total` frames pulled in blocks cycling through `blocks`.
std::vector<std::vector<float>> render_all(VoiceIsolationUnit& unit, std::size_t channels, std::size_t total,
                                           const std::vector<std::size_t>& blocks) {
  std::vector<std::vector<float>> all(channels);
  std::vector<std::vector<float>> outputs(channels);
  std::size_t done = 0;
  for (std::size_t k = 0; done < total; ++k) {
    // The last block is cut to give exactly `total` frames: 5960 frames in blocks of 1, 479, 4096,
    // 7 and 480 end with 417 instead of 4096.
    const std::size_t frames = std::min(blocks[k % blocks.size()], total - done);
    auto step = unit.render(frames, outputs);
    EXPECT_TRUE(step.has_value());
    // EXPECT_TRUE does not stop the test, so a failed step must leave the loop before it is
    // dereferenced.
    if (!step) break;
    EXPECT_EQ(*step, RenderStep::rendered(frames));
    // A buffer can still be longer from an earlier, larger block, so only its first `frames`
    // samples belong to this one.
    for (std::size_t c = 0; c < channels; ++c)
      all[c].insert(all[c].end(), outputs[c].begin(), outputs[c].begin() + frames);
    done += frames;
  }
  return all;
}

// A stand-in suppressor that hands each frame back unchanged one frame later.
class OneFrameLate final : public FrameDenoiser {
 public:
  void process(std::span<float, kFrame> output, std::span<const float, kFrame> input) override {
    // The held frame must go out before the new one replaces it, or the input would come back with
    // no lag. The first call gives the zeros held_ starts with.
    std::copy(held_.begin(), held_.end(), output.begin());
    std::copy(input.begin(), input.end(), held_.begin());
  }

 private:
  std::array<float, kFrame> held_{};
};

TEST(FramedIsolationTest, OpeningRefusesOtherRatesAndNoChannelsAndDropsTheSource) {
  struct Case {
    std::size_t channels;
    double rate;
    bool not_applicable;
    std::string text;
  };
  const Case cases[] = {
      {1, 44100, true, "RNNoise works at 48 kHz, not 44100 Hz"},
      {2, 48000.5, true, "RNNoise works at 48 kHz, not 48000.5 Hz"},
      {0, 48000, false, "Unsupported channel count 0"},
  };
  for (const Case& c : cases) {
    // The source captures a second reference, so a count back at 1 shows that every copy of the
    // source is gone, even while the failed result still lives.
    auto held = std::make_shared<int>(0);
    auto unit = open(
        c.channels, [held](std::span<const std::span<float>>, std::size_t) {}, c.rate);
    ASSERT_FALSE(unit.has_value()) << c.text;
    EXPECT_EQ(std::holds_alternative<MediaError::NotApplicable>(unit.error().value), c.not_applicable) << c.text;
    EXPECT_EQ(unit.error().text(), c.text);
    EXPECT_EQ(held.use_count(), 1) << "the source of a failed open is dropped: " << c.text;
  }
}

TEST(FramedIsolationTest, OutputIsTheInputTwoFramesLaterWithAnExactFrameSuppressor) {
  // With a suppressor that only delays, the unit's own framing and scaling must give the input back exactly,
  // 960 frames late, on each channel separately, whatever the block sizes.
  const std::size_t total = 5000;
  std::vector<std::vector<float>> sound(2, std::vector<float>(total));
  for (std::size_t i = 0; i < total; ++i) {
    // Steps of 1/128 and 1/64 are exact in a float and stay so when scaled by 32768 and back, so
    // equality can be demanded. Periods of 97 and 31 do not divide 480, so a slip by one frame
    // would show.
    sound[0][i] = static_cast<float>(i % 97) / 128.0f - 0.25f;
    sound[1][i] = -static_cast<float>(i % 31) / 64.0f;
  }
  auto unit = open_with(2, planar_source(sound), 48000, [] { return std::make_unique<OneFrameLate>(); });
  ASSERT_TRUE(unit.has_value());
  ASSERT_EQ((*unit)->reported_latency(), 960u);
  const auto out = render_all(**unit, 2, total + 960, {1, 479, 4096, 7, 480});
  for (std::size_t c = 0; c < 2; ++c) {
    for (std::size_t i = 0; i < 960; ++i) ASSERT_EQ(out[c][i], 0.0f) << "channel " << c << " frame " << i;
    for (std::size_t i = 0; i < total; ++i)
      ASSERT_EQ(out[c][i + 960], sound[c][i]) << "channel " << c << " frame " << i;
  }
}

TEST(FramedIsolationTest, SpeexSuppressorGivesTheSameOutputForEveryBlockSizeAndStartsSilent) {
  const std::size_t total = 48000;
  const auto sound = planar(testing_support::noise(total, 2, -12), 2);
  std::vector<std::vector<float>> reference;
  // The first list sets the reference that the others must match sample for sample. A block of
  // 4096 is eight frames and 256 samples, so partial frames carry over between calls there too.
  for (const std::vector<std::size_t>& blocks :
       std::vector<std::vector<std::size_t>>{{4096}, {1}, {480}, {481, 3, 1024}}) {
    auto unit = open(2, planar_source(sound), 48000);
    ASSERT_TRUE(unit.has_value());
    EXPECT_EQ((*unit)->reported_latency(), 960u);
    const auto out = render_all(**unit, 2, total, blocks);
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t i = 0; i < kFrame; ++i) ASSERT_EQ(out[c][i], 0.0f) << "channel " << c << " frame " << i;
    if (reference.empty())
      reference = out;
    else
      EXPECT_EQ(out, reference) << "blocks of " << blocks.front() << " first";
  }
}

TEST(FramedIsolationTest, SpeexSuppressorLowersSteadyNoise) {
  // Two seconds of steady white noise come out well below their own level once the suppressor has learnt it.
  std::vector<float> hiss(96000);
  std::uint32_t state = 12345;
  for (float& x : hiss) {
    // Unsigned arithmetic wraps by definition, so the fixed seed gives the same noise on every
    // run. The top 24 bits fit a float exactly and end up between -0.05 and 0.05.
    state = state * 1664525u + 1013904223u;
    x = (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.1f;
  }
  auto unit = open(1, planar_source({hiss}), 48000);
  ASSERT_TRUE(unit.has_value());
  const auto out = render_all(**unit, 1, hiss.size(), {4096});
  double in_energy = 0, out_energy = 0;
  // The first half is left out as learning time; starting at 48000 also keeps i - 960 from
  // wrapping below zero.
  for (std::size_t i = hiss.size() / 2; i < hiss.size(); ++i) {
    in_energy += static_cast<double>(hiss[i - 960]) * hiss[i - 960];
    out_energy += static_cast<double>(out[0][i]) * out[0][i];
  }
  EXPECT_LT(out_energy, in_energy * 0.25);
}

TEST(FramedIsolationTest, WritesOnlyTheRenderedFramesAndGrowsShortBuffers) {
  auto unit = open(2, planar_source({std::vector<float>(2000, 0.25f), std::vector<float>(2000, -0.25f)}), 48000);
  ASSERT_TRUE(unit.has_value());
  // One buffer is longer than the 500 frames asked for, the other shorter. The input never holds
  // 7.0, so a surviving 7.0 marks a sample that was not written.
  std::vector<std::vector<float>> outputs{std::vector<float>(600, 7.0f), std::vector<float>(3, 7.0f)};
  for (int k = 0; k < 3; ++k) {
    auto step = (*unit)->render(500, outputs);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(*step, RenderStep::rendered(500));
  }
  ASSERT_EQ(outputs[0].size(), 600u);
  ASSERT_EQ(outputs[1].size(), 500u);
  for (std::size_t i = 500; i < 600; ++i) EXPECT_EQ(outputs[0][i], 7.0f) << i;
  EXPECT_TRUE(std::none_of(outputs[0].begin(), outputs[0].begin() + 500, [](float v) { return v == 7.0f; }));
}

TEST(FramedIsolationTest, SpeexSuppressorStaysInRangeForOverloadedAndBrokenInput) {
  // Beyond full scale the 16-bit frames are clamped, not wrapped round; not-a-number samples are silence.
  std::vector<float> wild(9600);
  for (std::size_t i = 0; i < wild.size(); ++i)
    wild[i] = i % 50 == 0 ? std::numeric_limits<float>::quiet_NaN() : (i % 2 ? 4.0f : -4.0f);
  auto unit = open(1, planar_source({wild}), 48000);
  ASSERT_TRUE(unit.has_value());
  const auto out = render_all(**unit, 1, wild.size(), {4096});
  for (const float y : out[0]) {
    ASSERT_TRUE(std::isfinite(y));
    // The lowest 16-bit sample, -32768, scales back to exactly -1.0, so the bound includes 1.
    ASSERT_LE(std::fabs(y), 1.0f);
  }
}

}  // namespace
}  // namespace corvelin::av::audio::rnnoise
