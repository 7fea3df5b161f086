#include "record/sound/sample_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace corvelin::record::sound {
namespace {

TEST(SampleFormat, StoredSamplesBecomeFloats) {
  struct Case {
    SampleFormat format;
    std::vector<std::uint8_t> bytes;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {SampleFormat::i16, {0x00, 0x80}, {-1.0f}},
      {SampleFormat::i16, {0xFF, 0x7F, 0x00, 0x40, 0x01}, {32767.0f / 32768, 0.5f}},  // a lone byte is no sample
      {SampleFormat::i32, {0x00, 0x00, 0x00, 0x40}, {0.5f}},                          // 2^30
      {SampleFormat::i32, {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}, {-1.0f, -1.0f / 2147483648.0f}},
      {SampleFormat::f32, {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00}, {1.0f}},  // 6 bytes: one sample
      {SampleFormat::f32, {0x00, 0x00, 0x00, 0xBF}, {-0.5f}},
  };
  for (const Case& c : cases) EXPECT_EQ(to_f32(c.format, c.bytes), c.expected) << static_cast<int>(c.format);
}

TEST(SampleFormat, OnlyLittleEndianFloat32AndSigned16Or32AreRead) {
  EXPECT_EQ(sample_format_of({true, false, 32, false}), SampleFormat::f32);
  EXPECT_EQ(sample_format_of({false, true, 16, false}), SampleFormat::i16);
  EXPECT_EQ(sample_format_of({false, true, 32, false}), SampleFormat::i32);
  const SoundEncoding refused[] = {
      {true, false, 32, true},    // big-endian
      {true, false, 64, false},   // 64-bit float
      {false, true, 24, false},   // 24-bit
      {false, false, 16, false},  // unsigned
      {false, true, 8, false},
  };
  for (const SoundEncoding& encoding : refused) EXPECT_EQ(sample_format_of(encoding), std::nullopt) << encoding.bits;
}

TEST(SampleFormat, PlanesInterleaveUpToTheShortestOfThoseTaken) {
  const std::vector<std::vector<float>> planes = {{1, 2, 3}, {10, 20}, {100}};
  // Two channels take two planes: the third, shorter one is not read.
  EXPECT_EQ(interleave(planes, {48'000, 2, true}), (std::vector<float>{1, 10, 2, 20}));
  EXPECT_EQ(interleave(planes, {48'000, 0, true}), (std::vector<float>{1, 2, 3}));  // 0 channels count as 1
  EXPECT_EQ(interleave(planes, {48'000, 3, true}), (std::vector<float>{1, 10, 100}));
  // Interleaved buffers are their first plane as it is.
  EXPECT_EQ(interleave(planes, {48'000, 2, false}), planes[0]);
  EXPECT_TRUE(interleave({}, {48'000, 2, true}).empty());
}

TEST(SampleFormat, ToStereoMixesByTheChannelsActuallyTaken) {
  const std::vector<std::vector<float>> mono = {{0.25f, -0.5f}};
  EXPECT_EQ(to_stereo(mono, {44'100, 1, false}), (std::vector<float>{0.25f, 0.25f, -0.5f, -0.5f}));
  // A planar shape claiming six channels with one plane given is mono.
  EXPECT_EQ(to_stereo(mono, {44'100, 6, true}), (std::vector<float>{0.25f, 0.25f, -0.5f, -0.5f}));
  const std::vector<std::vector<float>> two = {{1, 2}, {3, 4}};
  EXPECT_EQ(to_stereo(two, {48'000, 2, true}), (std::vector<float>{1, 3, 2, 4}));
}

}  // namespace
}  // namespace corvelin::record::sound
