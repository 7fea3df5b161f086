#include "media/dereverb/wpe_stream.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace corvelin::dereverb {
namespace {

// Small frames and blocks, so many seams fit in a short test.
const WpeConfig small_config{64, 16, 4, 2, 2};
constexpr std::size_t block = 1000, overlap = 200;

std::vector<float> interleaved_noise(std::size_t samples, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
  std::vector<float> x(samples);
  for (float& v : x) v = uniform(random);
  return x;
}

// Feeds `input` in pushes of `chunk` samples (all at once for 0) and finishes.
std::vector<float> stream(const WpeConfig& config, std::size_t channels, const std::vector<float>& input,
                          std::size_t chunk) {
  WpeStream s(Wpe::with_threads(config, 2), channels, block, overlap);
  std::vector<float> out;
  if (chunk == 0) chunk = std::max<std::size_t>(input.size(), 1);
  for (std::size_t at = 0; at < input.size(); at += chunk)
    s.push(std::span(input).subspan(at, std::min(chunk, input.size() - at)), out);
  s.finish(out);
  return out;
}

std::vector<float> process_whole(const WpeConfig& config, const std::vector<float>& mono) {
  const std::vector<double> wide(mono.begin(), mono.end());
  const std::vector<double> done = Wpe::with_threads(config, 1).process(wide);
  return {done.begin(), done.end()};
}

// Every whole input frame comes out once and in place: with no re-weighting passes each block is the identity,
// so whatever the cut into pushes, blocks and crossfades, the output is the input cut to whole frames.
TEST(WpeStream, OutputIsTheInputsWholeFramesForAnySplit) {
  const WpeConfig identity{64, 16, 4, 2, 0};
  struct Case {
    std::size_t frames;
    std::size_t ragged;  // samples of a last, incomplete frame
  };
  for (const Case c : {Case{0, 0}, {0, 1}, {1, 0}, {999, 1}, {1000, 0}, {1001, 0}, {1800, 0}, {2600, 1}, {3333, 1}}) {
    const std::vector<float> input = interleaved_noise(2 * c.frames + c.ragged, 31);
    for (std::size_t chunk : {0u, 1u, 7u, 2000u, 2001u}) {
      SCOPED_TRACE(::testing::Message() << c.frames << " frames + " << c.ragged << ", pushes of " << chunk);
      const std::vector<float> out = stream(identity, 2, input, chunk);
      ASSERT_EQ(out.size(), 2 * c.frames);
      for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], input[i], 1e-5) << i;
    }
  }
}

// With the method at work, how the input was split into pushes changes nothing.
TEST(WpeStream, SplitsDoNotChangeTheOutput) {
  const std::vector<float> input = interleaved_noise(2 * 2700, 32);
  const std::vector<float> whole = stream(small_config, 2, input, 0);
  ASSERT_EQ(whole.size(), input.size());
  for (std::size_t chunk : {1u, 333u, 2000u}) EXPECT_EQ(stream(small_config, 2, input, chunk), whole) << chunk;
}

TEST(WpeStream, IdenticalChannelsStayIdenticalAndOthersAreTheirOwn) {
  // Three channels: the first two equal, the third its own signal.
  const std::size_t frames = 2500;
  const std::vector<float> left = interleaved_noise(frames, 40), other = interleaved_noise(frames, 41);
  std::vector<float> input(3 * frames);
  for (std::size_t k = 0; k < frames; ++k) {
    input[3 * k] = input[3 * k + 1] = left[k];
    input[3 * k + 2] = other[k];
  }
  const std::vector<float> out = stream(small_config, 3, input, 999);
  ASSERT_EQ(out.size(), input.size());
  std::vector<float> first(frames), third(frames);
  for (std::size_t k = 0; k < frames; ++k) {
    ASSERT_EQ(out[3 * k], out[3 * k + 1]) << k;
    first[k] = out[3 * k];
    third[k] = out[3 * k + 2];
  }
  // Each channel is what its own signal gives alone.
  EXPECT_EQ(first, stream(small_config, 1, left, 0));
  EXPECT_EQ(third, stream(small_config, 1, other, 0));
}

// Up to one block nothing is cut: the output is the method on the whole signal at once. A stream of exactly
// one block outputs it less its overlap at the push and the held overlap unchanged at the finish.
TEST(WpeStream, UpToOneBlockIsProcessedWhole) {
  for (std::size_t frames : {1u, 64u, 700u}) {
    const std::vector<float> input = interleaved_noise(frames, 50);
    EXPECT_EQ(stream(small_config, 1, input, 0), process_whole(small_config, input)) << frames;
  }

  const std::vector<float> input = interleaved_noise(block, 51);
  WpeStream s(Wpe::with_threads(small_config, 1), 1, block, overlap);
  std::vector<float> out;
  s.push(input, out);
  EXPECT_EQ(out.size(), block - overlap);
  s.finish(out);
  EXPECT_EQ(out, process_whole(small_config, input));
}

TEST(WpeStreamDeathTest, AnOverlapOfMoreThanHalfABlockStopsTheProgram) {
  EXPECT_DEATH(WpeStream(Wpe::with_threads(small_config, 1), 1, 10, 6), "a stream block holds at least two overlaps");
}

}  // namespace
}  // namespace corvelin::dereverb
