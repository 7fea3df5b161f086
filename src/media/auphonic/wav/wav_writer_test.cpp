/*
 * Checks written WAV files in two ways: byte by byte, for the header and the stored integers, and
 * through `WavReader`, for whole sounds. The files are made in a scratch folder by the usual order
 * of `create`, `write` and `finish`. The 32-bit size limit is tested on `wav_data_bytes` alone,
 * which needs no file of four gigabytes.
 */
#include "media/auphonic/wav/wav_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "media/auphonic/wav/testing/wav_bytes.h"
#include "media/auphonic/wav/wav_reader.h"

namespace corvelin::auphonic {
namespace {

using testing::file_bytes;
using testing::ScratchFolder;
using testing::WavBytes;

// The index counts single samples, not frames. The bytes go into the top of the word so that the
// shift back extends the sign: 01 00 80 becomes 0x80000100, and shifted down by 8 that is
// -8388607.
std::int32_t sample_at(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  const std::size_t at = kWavHeaderBytes + 3 * index;
  const auto word = static_cast<std::int32_t>(std::uint32_t{bytes[at]} << 8 | std::uint32_t{bytes[at + 1]} << 16 |
                                              std::uint32_t{bytes[at + 2]} << 24);
  return word >> 8;
}

TEST(WavWriter, HeaderForMonoAndStereoHoldsTheSizesOnlyAfterFinish) {
  ScratchFolder scratch;
  for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}}) {
    SCOPED_TRACE(channels);
    // A parent folder that doesn't exist yet is made.
    const auto path = scratch.path / "nested" / "deeper" / "out.wav";
    auto writer = WavWriter::create(path, 48'000, channels);
    ASSERT_TRUE(writer) << writer.error().message;
    // A constant sound is enough here, since only the header and the file's length are compared.
    const std::vector<float> samples(5 * channels, 0.25f);
    ASSERT_TRUE(writer->write(samples));
    // An empty block is valid, as 0 is a multiple of any channel count, and it must leave the
    // frame count at 5.
    ASSERT_TRUE(writer->write({}));
    const auto frames = std::move(*writer).finish();
    ASSERT_TRUE(frames) << frames.error().message;
    EXPECT_EQ(*frames, 5u);

    // Mono gives 15 bytes and a file of 59, stereo 30 and 74. The length check further down also
    // settles that mono's odd data size gets no padding byte.
    const std::uint32_t data = 5u * channels * 3u;
    const auto block = static_cast<std::uint16_t>(channels * 3);
    const std::vector<std::uint8_t> want_header =
        WavBytes{}.tag("RIFF").u32(data + 36).tag("WAVE").fmt(1, channels, 48'000, 24, block).data(data).bytes;
    const auto bytes = file_bytes(path);
    ASSERT_EQ(bytes.size(), kWavHeaderBytes + data);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + kWavHeaderBytes), want_header);
  }
}

TEST(WavWriter, SamplesAreClampedScaledBy2To23Minus1AndRoundedAwayFromZero) {
  struct Case {
    float sample;
    std::int32_t stored;
  };
  const Case cases[] = {
      {1.5f, 0x7FFFFF},
      {-1.5f, -0x7FFFFF},  // 0x800001 as three bytes
      {1.0f, 8'388'607},
      {-1.0f, -8'388'607},
      {0.5f, 4'194'304},    // 4194303.5 rounds up
      {-0.5f, -4'194'304},  // and its mirror down
      {0.0f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 8'388'607},
      {-std::numeric_limits<float>::infinity(), -8'388'607},
  };
  ScratchFolder scratch;
  const auto path = scratch.path / "values.wav";
  auto writer = WavWriter::create(path, 48'000, 1);
  ASSERT_TRUE(writer);
  // With one channel a sample's index is also its frame and its place in the case table, which the
  // checks below rely on.
  std::vector<float> samples;
  for (const Case& c : cases) samples.push_back(c.sample);
  ASSERT_TRUE(writer->write(samples));
  ASSERT_TRUE(std::move(*writer).finish());

  const auto bytes = file_bytes(path);
  ASSERT_EQ(bytes.size(), kWavHeaderBytes + 3 * std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(sample_at(bytes, i), cases[i].stored) << cases[i].sample;
  EXPECT_EQ(bytes[kWavHeaderBytes + 3], 0x01);  // -1.5 as 0x800001, little-endian
  EXPECT_EQ(bytes[kWavHeaderBytes + 5], 0x80);

  // Read back, full scale is 8388607 / 8388608: not quite 1.
  auto reader = WavReader::open(path);
  ASSERT_TRUE(reader) << reader.error().message;
  // Asks for more frames than the ten in the file; the read gives back just those.
  const auto read = reader->read(100);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), std::size(cases));
  EXPECT_EQ((*read)[2], 8'388'607.0f / 8'388'608.0f);
  EXPECT_NE((*read)[2], 1.0f);
  // Rounding up to 4194304 makes 0.5 come back as exactly 0.5, although writing and reading scale
  // by different numbers.
  EXPECT_EQ((*read)[4], 4'194'304.0f / 8'388'608.0f);
}

TEST(WavWriter, BlocksLargerThanTheBufferArriveWholeAndInOrder) {
  ScratchFolder scratch;
  const auto path = scratch.path / "long.wav";
  auto writer = WavWriter::create(path, 44'100, 2);
  ASSERT_TRUE(writer);
  // 14000 samples take 42000 bytes, so the buffer is flushed five times within the first `write`:
  // 2716 samples, then four times 2730, with 364 left waiting.
  std::vector<float> samples(2 * 7'000);
  // The ramp from -0.5 to 0.499 repeats every 1000 samples. A full buffer of 2730 is no multiple
  // of that, so a lost or swapped one would show up as wrong values.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 1000) / 1000.0f - 0.5f;
  ASSERT_TRUE(writer->write(samples));
  // One more frame, added to a buffer that is already partly filled.
  ASSERT_TRUE(writer->write(std::span(samples).first(2)));
  EXPECT_EQ(writer->frames(), 7'001u);
  ASSERT_TRUE(std::move(*writer).finish());

  auto reader = WavReader::open(path);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->frames(), 7'001u);
  EXPECT_EQ(reader->sample_rate(), 44'100u);
  const auto read = reader->read(10'000);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), samples.size() + 2);
  // The tolerance is about one 24-bit step. Rounding takes up to half a step, and the differing
  // scales take up to another half for samples within 0.5 of zero.
  for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR((*read)[i], samples[i], 1.0 / 8'388'607) << i;
}

TEST(WavWriter, RefusesPartialFramesAndNoChannels) {
  ScratchFolder scratch;
  EXPECT_FALSE(WavWriter::create(scratch.path / "none.wav", 48'000, 0));
  auto writer = WavWriter::create(scratch.path / "odd.wav", 48'000, 2);
  ASSERT_TRUE(writer);
  // Three samples in two channels leave one over, so the whole block is refused, including its one
  // complete frame.
  const std::vector<float> three(3, 0.1f);
  EXPECT_FALSE(writer->write(three));
  EXPECT_EQ(writer->frames(), 0u);
  // The refusal doesn't spoil the writer: it can still be finished and gives a valid file of 44
  // bytes with no sound.
  const auto frames = std::move(*writer).finish();
  ASSERT_TRUE(frames);
  EXPECT_EQ(*frames, 0u);
  EXPECT_EQ(file_bytes(scratch.path / "odd.wav").size(), kWavHeaderBytes);
}

TEST(WavWriter, DataThatWouldOverflowTheRiffSizeIsRefused) {
  // data + 36 must fit 32 bits: the largest data size is 4294967259 bytes.
  struct Case {
    std::uint64_t frames;
    std::uint16_t channels;
    bool fits;
  };
  // Each pair sits on both sides of the limit. In mono 4294967259 / 3 is exactly 1431655753; in
  // stereo the division by 6 leaves 3 bytes over, so the largest size stays below the limit. The
  // bytes of 2^62 stereo frames are past even 64 bits.
  const Case cases[] = {
      {1'431'655'753, 1, true},   // 4294967259 bytes
      {1'431'655'754, 1, false},  // 4294967262 bytes
      {715'827'876, 2, true},     // 4294967256 bytes
      {715'827'877, 2, false},    // 4294967262 bytes
      {std::uint64_t{1} << 62, 2, false},
      {0, 6, true},
  };
  for (const Case& c : cases) {
    const auto bytes = wav_data_bytes(c.frames, c.channels);
    EXPECT_EQ(bytes.has_value(), c.fits) << c.frames << " x " << c.channels;
    if (bytes) {
      // The product is taken in 64 bits, so a size cut down to 32 would not match.
      EXPECT_EQ(*bytes, c.frames * c.channels * 3);
    }
  }
}

}  // namespace
}  // namespace corvelin::auphonic
