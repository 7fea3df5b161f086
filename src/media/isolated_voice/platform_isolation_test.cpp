/*
 * Checks the isolation unit against a small test model written to a scratch folder. One test goes
 * through the refusals and makes sure the source is let go; the other renders two tones in uneven
 * blocks and compares the result with the input, shifted by the reported latency. The tones reach
 * the unit through a source that remembers its place between calls.
 */
#include "media/isolated_voice/platform_isolation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/deep_filter/testing/test_model.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/onnx/testing/loaded_runtime.h"

namespace corvelin::av::audio::platform {
namespace {

using testing_support::ScratchFolder;

// Planar sound: channel c a sine of its own.
std::vector<std::vector<float>> tones(std::size_t channels, std::size_t frames) {
  std::vector<std::vector<float>> out(channels, std::vector<float>(frames));
  // Channel 0 is at 300 Hz and channel 1 at 470 Hz, so swapped or mixed channels would fail the
  // comparison.
  for (std::size_t c = 0; c < channels; ++c)
    for (std::size_t i = 0; i < frames; ++i)
      out[c][i] = 0.2f * static_cast<float>(
                             std::sin(2 * std::numbers::pi * (300.0 + 170.0 * c) * static_cast<double>(i) / 48000));
  return out;
}

// Plays the sound from the start, going on where the last call stopped, and gives zeros past its
// end. The position sits behind a shared pointer, so copies of the source advance together. The
// sound needs at least as many channels as the unit asks for.
IsolationSource source_of(std::vector<std::vector<float>> sound) {
  auto data = std::make_shared<std::vector<std::vector<float>>>(std::move(sound));
  auto at = std::make_shared<std::size_t>(0);
  return [data, at](std::span<const std::span<float>> channels, std::size_t frames) {
    for (std::size_t c = 0; c < channels.size(); ++c)
      for (std::size_t i = 0; i < frames; ++i)
        channels[c][i] = *at + i < (*data)[c].size() ? (*data)[c][*at + i] : 0.0f;
    *at += frames;
  };
}

class PlatformIsolationTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(onnx::loaded_runtime()) << "ONNX Runtime did not load"; }

  // A model that lets every frame through unchanged.
  IsolationModelLoader passing() {
    testing_support::TestDeepFilterModel spec;
    spec.lsnr = 40;
    testing_support::write_test_deep_filter_model(scratch_.path(), spec);
    // The path is captured by value, but the model is read only when the loader is called, so the
    // scratch folder must still exist then.
    return [folder = scratch_.path()](std::size_t channels) {
      return deep_filter::DeepFilterNet::load_with_threads(folder, channels, 1);
    };
  }

  ScratchFolder scratch_{"platform-isolation"};
};

TEST_F(PlatformIsolationTest, WithoutTheModelOrAt48kHzTheUnitIsNotAvailableHere) {
  struct Case {
    std::string name;
    std::size_t channels;
    double rate;
    bool model_loads;
    std::string text;
    bool not_applicable;
  };
  // Each case spoils one condition and leaves the others good, so the error can be pinned to that
  // check.
  const Case cases[] = {
      {"no channels", 0, 48000, true, "Unsupported channel count 0", false},
      {"44.1 kHz", 2, 44100, true, kNoIsolationUnit, true},
      {"no model", 1, 48000, false, kNoIsolationUnit, true},
  };
  for (const Case& c : cases) {
    const IsolationModelLoader load = [&](std::size_t channels) -> Result<deep_filter::DeepFilterNet, MediaError> {
      // This text must not reach the caller, who is expected to see kNoIsolationUnit.
      if (!c.model_loads) return unexpected(MediaError::failed("DeepFilterNet is missing"));
      return passing()(channels);
    };
    // The source captures a copy of this pointer, so a use count of 1 after the failed open shows
    // that the source was destroyed.
    auto held = std::make_shared<int>(0);
    auto unit = open_voice_isolation_with(
        load, c.channels, 4096, false, [held](std::span<const std::span<float>>, std::size_t) {}, c.rate);
    ASSERT_FALSE(unit.has_value()) << c.name;
    EXPECT_EQ(unit.error().text(), c.text) << c.name;
    EXPECT_EQ(std::holds_alternative<MediaError::NotApplicable>(unit.error().value), c.not_applicable) << c.name;
    EXPECT_EQ(held.use_count(), 1) << c.name;
  }
}

TEST_F(PlatformIsolationTest, EveryCallRendersItsFramesAndTheLatencyIsTheLeadingSilence) {
  const std::size_t total = 20000;
  const auto sound = tones(2, total);
  auto unit = open_voice_isolation_with(passing(), 2, 4096, false, source_of(sound), 48000);
  ASSERT_TRUE(unit.has_value()) << unit.error().text();
  const std::size_t latency = (*unit)->reported_latency();
  ASSERT_EQ(latency, 1920u);

  std::vector<std::vector<float>> heard(2), outputs(2);
  // The sizes add up to 6910. Three rounds give 20730 of the 21920 frames, then come a block of 1
  // and a last one cut to 1189.
  const std::size_t blocks[] = {1, 4096, 333, 480, 2000};
  for (std::size_t k = 0; heard[0].size() < total + latency; ++k) {
    const std::size_t frames = std::min(blocks[k % std::size(blocks)], total + latency - heard[0].size());
    auto step = (*unit)->render(frames, outputs);
    ASSERT_TRUE(step.has_value()) << step.error().text();
    ASSERT_EQ(*step, RenderStep::rendered(frames)) << "call " << k;
    // Only the first frames samples are new; after the 4096 block the output vectors stay that
    // long.
    for (std::size_t c = 0; c < 2; ++c)
      heard[c].insert(heard[c].end(), outputs[c].begin(), outputs[c].begin() + frames);
  }
  // Input sample i must come out at i + 1920. The source's zeros after frame 20000 push the last
  // of the sound out. The silence must be exact, while the processed samples get a small
  // tolerance.
  for (std::size_t c = 0; c < 2; ++c) {
    for (std::size_t i = 0; i < latency; ++i) ASSERT_EQ(heard[c][i], 0.0f) << "channel " << c << " frame " << i;
    for (std::size_t i = 0; i < total; ++i)
      ASSERT_NEAR(heard[c][i + latency], sound[c][i], 1e-5) << "channel " << c << " frame " << i;
  }
}

}  // namespace
}  // namespace corvelin::av::audio::platform
