/*
 * Checks WavReader against files built in memory with WavBytes and put in a scratch folder, so
 * that header fields and chunk sizes can take values an ordinary writer wouldn't give. Accepted
 * files are opened, read and compared as floats; refused ones stop at open, where the error is
 * compared. Tables of cases reuse one file name, so each reader has to be opened right after its
 * file is written. Several tests turn on where the sound ends: by the header's claim, by the
 * file's length or by whole frames.
 */
#include "media/auphonic/wav/wav_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "media/auphonic/wav/testing/wav_bytes.h"

namespace corvelin::auphonic {
namespace {

using testing::ScratchFolder;
using testing::WavBytes;

// Keeps the exact bit patterns, written low byte first by u32, so that the floats can be compared
// with == after the round trip.
std::vector<std::uint8_t> float_bytes(std::initializer_list<float> values) {
  WavBytes out;
  for (const float v : values) out.u32(std::bit_cast<std::uint32_t>(v));
  return out.bytes;
}

TEST(WavReader, EachSampleFormatReadsToFloats) {
  struct Case {
    std::string name;
    WavBytes file;
    std::uint16_t bits;
    bool is_float;
    std::vector<float> want;
  };
  // Integer samples are scaled by half their range. In 8 bits 128 is the middle, so 255 gives (255
  // - 128) / 128. In 24 bits the bytes 01 00 80 make 0x800001, which is negative only if bit 23 is
  // carried up, giving -8388607 / 8388608.
  const std::vector<Case> cases = {
      {"8-bit is unsigned",
       WavBytes{}.riff().fmt(1, 1, 8000, 8).data(3).u8(0).u8(128).u8(255),
       8,
       false,
       {-1.0f, 0.0f, 127.0f / 128}},
      {"16-bit",
       WavBytes{}.riff().fmt(1, 1, 8000, 16).data(6).u16(0x8000).u16(0x7FFF).u16(1),
       16,
       false,
       {-1.0f, 32767.0f / 32768, 1.0f / 32768}},
      {"24-bit sign-extends",
       WavBytes{}
           .riff()
           .fmt(1, 1, 8000, 24)
           .data(9)
           .u8(0xFF)
           .u8(0xFF)
           .u8(0x7F)
           .u8(0x01)
           .u8(0x00)
           .u8(0x80)
           .u8(0xFF)
           .u8(0xFF)
           .u8(0xFF),
       24,
       false,
       {8388607.0f / 8388608, -8388607.0f / 8388608, -1.0f / 8388608}},
      {"32-bit",
       WavBytes{}.riff().fmt(1, 1, 8000, 32).data(8).u32(0x80000000).u32(0x40000000),
       32,
       false,
       {-1.0f, 0.5f}},
      {"float is not clamped",
       WavBytes{}.riff().fmt(3, 1, 8000, 32).data(8).raw(float_bytes({1.5f, -0.25f})),
       32,
       true,
       {1.5f, -0.25f}},
      {"extensible float",
       WavBytes{}.riff().extensible(3, 1, 8000, 32).data(8).raw(float_bytes({0.75f, -2.0f})),
       32,
       true,
       {0.75f, -2.0f}},
      {"extensible 16-bit", WavBytes{}.riff().extensible(1, 1, 8000, 16).data(2).u16(0x4000), 16, false, {0.5f}},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reader = WavReader::open(scratch.put("f.wav", c.file.bytes));
    ASSERT_TRUE(reader) << reader.error().message;
    EXPECT_EQ(reader->bits(), c.bits);
    EXPECT_EQ(reader->is_float(), c.is_float);
    EXPECT_EQ(reader->sample_rate(), 8000u);
    EXPECT_EQ(reader->frames(), c.want.size());
    const auto samples = reader->read(1000);
    ASSERT_TRUE(samples) << samples.error().message;
    EXPECT_EQ(*samples, c.want);
    // At the end a read succeeds with nothing rather than failing; that is how a caller knows to
    // stop.
    const auto after = reader->read(1000);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->empty());
  }
}

TEST(WavReader, RefusalsNameThePathAndTheReason) {
  struct Case {
    std::string name;
    WavBytes file;
    std::string message;
  };
  // Which tag a message shows depends on how far the header got: a complete extensible chunk
  // reports its sub-format, 3/64, and one of 18 bytes reports 0xFFFE itself, 65534/16. The junk
  // chunk is skipped without an error, as skipping past the end is allowed, and the refusal comes
  // when the next chunk header can't be read.
  const std::vector<Case> cases = {
      {"no RIFF", WavBytes{}.tag("RIFX").u32(0).tag("WAVE").fmt(1, 1, 8000, 16).data(0), "not a WAV file"},
      {"no WAVE", WavBytes{}.tag("RIFF").u32(0).tag("AVI ").fmt(1, 1, 8000, 16).data(0), "not a WAV file"},
      {"no data chunk", WavBytes{}.riff().fmt(1, 1, 8000, 16).chunk("LIST", 4), "no sound in it"},
      {"nothing after the header", WavBytes{}.riff(), "no sound in it"},
      {"a chunk running past the end", WavBytes{}.riff().fmt(1, 1, 8000, 16).tag("junk").u32(0xFFFFFFF0).u32(0),
       "no sound in it"},
      {"sound before its format", WavBytes{}.riff().data(2).u16(0).fmt(1, 1, 8000, 16), "sound before its format"},
      {"a short fmt chunk", WavBytes{}.riff().tag("fmt ").u32(14).u16(1).u16(1).u32(8000).u32(16000).u16(2).data(0),
       "a short fmt chunk"},
      {"a fmt chunk cut by the end of the file", WavBytes{}.riff().tag("fmt ").u32(16).u16(1).u16(1),
       "a short fmt chunk"},
      {"0 channels", WavBytes{}.riff().fmt(1, 0, 8000, 16, 2).data(0), "no channels"},
      {"0 block align", WavBytes{}.riff().fmt(1, 1, 8000, 16, 0xFFFF).tag("data").u32(0), "no channels"},
      {"64-bit float in an extensible header", WavBytes{}.riff().extensible(3, 1, 8000, 64).data(0),
       "sample format 3/64 bits isn't read"},
      {"a cut extensible header",
       WavBytes{}.riff().tag("fmt ").u32(18).u16(0xFFFE).u16(1).u32(8000).u32(16000).u16(2).u16(16).u16(0).data(0),
       "sample format 65534/16 bits isn't read"},
      {"12-bit integers", WavBytes{}.riff().fmt(1, 1, 8000, 12, 2).data(0), "sample format 1/12 bits isn't read"},
      {"an unknown tag", WavBytes{}.riff().fmt(85, 1, 8000, 16).data(0), "sample format 85/16 bits isn't read"},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WavBytes file = c.file;
    // Block align sits 12 bytes into the format fields, after 12 bytes of RIFF header and 8 of
    // chunk header: offsets 32 and 33.
    if (c.name == "0 block align") {
      // fmt() cannot give a block align of 0 through its default, so patch it.
      file.bytes[12 + 8 + 12] = 0;
      file.bytes[12 + 8 + 13] = 0;
    }
    const auto path = scratch.put("bad.wav", file.bytes);
    const auto reader = WavReader::open(path);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().message, fmt::format("{}: {}", path.native(), c.message));
    EXPECT_EQ(reader.error().code, std::make_error_code(std::errc::illegal_byte_sequence));
  }
}

TEST(WavReader, AFileShorterThanItsRiffHeaderGivesTheFailedReadWithoutThePath) {
  ScratchFolder scratch;
  const auto path = scratch.put("short.wav", WavBytes{}.tag("RIFF").u32(0).bytes);
  const auto reader = WavReader::open(path);
  ASSERT_FALSE(reader);
  EXPECT_NE(reader.error().code, std::make_error_code(std::errc::illegal_byte_sequence));
  EXPECT_EQ(reader.error().message.find(path.native()), std::string::npos);
  EXPECT_FALSE(WavReader::open(scratch.path / "missing.wav"));
}

TEST(WavReader, ChunksBeforeTheFormatAndOddSizesArePaddedOver) {
  ScratchFolder scratch;
  const auto path = scratch.put("list.wav", WavBytes{}
                                                .riff()
                                                .chunk("LIST", 26)
                                                .chunk("odd ", 3)  // and its pad byte
                                                .fmt(1, 2, 48'000, 16)
                                                .chunk("fact", 4)
                                                .data(8)
                                                .u16(0x4000)
                                                .u16(0xC000)
                                                .u16(0x2000)
                                                .u16(0xE000)
                                                .bytes);
  auto reader = WavReader::open(path);
  ASSERT_TRUE(reader) << reader.error().message;
  EXPECT_EQ(reader->channels(), 2u);
  EXPECT_EQ(reader->frames(), 2u);
  // RIFF 12, LIST 8 + 26, "odd " 8 + 3 + 1 pad, fmt 8 + 16, fact 8 + 4 and the data header's 8 add
  // up to 102. Without the pad byte the walk would look for the next header one byte early.
  EXPECT_EQ(reader->data_start(), 12u + 34 + 12 + 24 + 12 + 8u);
  const auto samples = reader->read(10);
  ASSERT_TRUE(samples);
  EXPECT_EQ(*samples, (std::vector<float>{0.5f, -0.5f, 0.25f, -0.25f}));
}

TEST(WavReader, AHugeFormatChunkIsReadOnlyAsFarAsItsFieldsAndSkipped) {
  // A chunk claiming nearly 4 GiB: nothing that large is allocated, and the walk goes past it to the end.
  ScratchFolder scratch;
  // The reader asks for 40 bytes of this chunk and gets the 26 left in the file: 16 of fields,
  // then the 10 of the data header and its sample. The format parses, the skip lands far past the
  // end and no data chunk is found.
  WavBytes file = WavBytes{}.riff().tag("fmt ").u32(0xFFFFFFFE).u16(1).u16(1).u32(8000).u32(16000).u16(2).u16(16);
  const auto path = scratch.put("huge.wav", file.data(2).u16(0).bytes);
  const auto reader = WavReader::open(path);
  ASSERT_FALSE(reader);
  EXPECT_EQ(reader.error().message, path.native() + ": no sound in it");

  // A long but real format chunk (extra bytes after the 40 used) still opens.
  WavBytes longer = WavBytes{}.riff().tag("fmt ").u32(61).u16(1).u16(1).u32(8000).u32(16000).u16(2).u16(16);
  // The rest of the 61 bytes and the pad byte an odd size needs: 45 + 1 = 46 zeros.
  longer.bytes.insert(longer.bytes.end(), 61 - 16 + 1, 0);
  auto opened = WavReader::open(scratch.put("long.wav", longer.data(2).u16(0x4000).bytes));
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(*opened->read(5), std::vector<float>{0.5f});
}

// Ten bytes follow the data header. Sizes 0, 1000 and 0xFFFFFFFF fall back to those ten; 10 and 6
// are taken as given; 7 holds three whole frames and an odd byte that is dropped.
TEST(WavReader, DataSizeOfZeroOrPastTheEndReadsToTheEndOfTheFile) {
  struct Case {
    std::uint32_t size;
    std::uint64_t frames;
  };
  // Five 16-bit frames in the file after the data header.
  const Case cases[] = {{0, 5}, {0xFFFFFFFF, 5}, {1000, 5}, {10, 5}, {6, 3}, {7, 3}};
  ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    WavBytes file = WavBytes{}.riff().fmt(1, 1, 8000, 16).data(c.size);
    for (int i = 0; i < 5; ++i) file.u16(static_cast<std::uint16_t>(0x1000 * (i + 1)));
    auto reader = WavReader::open(scratch.put("sized.wav", file.bytes));
    ASSERT_TRUE(reader) << reader.error().message;
    EXPECT_EQ(reader->frames(), c.frames);
    const auto samples = reader->read(100);
    ASSERT_TRUE(samples);
    EXPECT_EQ(samples->size(), c.frames);
  }
}

TEST(WavReader, ABlockAlignSmallerThanTheFrameNeverReadsBeyondTheFile) {
  // 8 channels of 32-bit float announced with a block align of 1: frames counts bytes, but a read is bounded
  // by the whole frames the data holds.
  ScratchFolder scratch;
  WavBytes file = WavBytes{}.riff().fmt(3, 8, 8000, 32, 1).data(0);
  // 29 floats are 116 bytes: three whole 32-byte frames and 20 bytes over.
  for (int i = 0; i < 8 * 3 + 5; ++i) file.u32(std::bit_cast<std::uint32_t>(0.5f));
  auto reader = WavReader::open(scratch.put("narrow.wav", file.bytes));
  ASSERT_TRUE(reader) << reader.error().message;
  EXPECT_EQ(reader->frames(), (8u * 3 + 5) * 4);
  // 2^60 frames of 32 bytes would overflow a 64-bit byte count, so the request has to be limited
  // before it is multiplied.
  const auto first = reader->read(std::uint64_t{1} << 60);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->size(), 8u * 3);
  const auto rest = reader->read(std::uint64_t{1} << 60);
  ASSERT_TRUE(rest);
  EXPECT_TRUE(rest->empty());
}

TEST(WavReader, AFileCutAfterOpeningFailsTheRead) {
  ScratchFolder scratch;
  WavBytes file = WavBytes{}.riff().fmt(1, 1, 8000, 16).data(0);
  // 40,000 bytes of sound, far more than the 8192-byte buffer filled while opening, so the read
  // has to go back to the file after the cut.
  for (int i = 0; i < 20'000; ++i) file.u16(static_cast<std::uint16_t>(i));
  const auto path = scratch.put("cut.wav", file.bytes);
  auto reader = WavReader::open(path);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->frames(), 20'000u);
  // The 44 bytes are 12 of RIFF header, 24 of format chunk and 8 of data header; 100 frames stay.
  ASSERT_EQ(::truncate(path.c_str(), 44 + 2 * 100), 0);
  EXPECT_FALSE(reader->read(20'000));
}

TEST(WavReader, MonoAveragesTheChannelsOfEachFrame) {
  ScratchFolder scratch;
  WavBytes stereo = WavBytes{}.riff().fmt(3, 2, 48'000, 32).data(0);
  for (int i = 0; i < 3; ++i) stereo.raw(float_bytes({0.2f, 0.4f}));
  auto reader = WavReader::open(scratch.put("stereo.wav", stereo.bytes));
  ASSERT_TRUE(reader);
  const auto mono = reader->read_mono(2);
  ASSERT_TRUE(mono);
  // The expected value repeats the reader's own float arithmetic, sum first and then the division,
  // so == holds; the next line compares with 0.3 within rounding.
  EXPECT_EQ(*mono, (std::vector<float>(2, (0.2f + 0.4f) / 2)));
  EXPECT_FLOAT_EQ((*mono)[0], 0.3f);
  EXPECT_EQ(reader->read_mono(5)->size(), 1u);

  WavBytes one = WavBytes{}.riff().fmt(3, 1, 48'000, 32).data(0).raw(float_bytes({0.1f, -0.7f}));
  auto single = WavReader::open(scratch.put("mono.wav", one.bytes));
  ASSERT_TRUE(single);
  EXPECT_EQ(*single->read_mono(10), (std::vector<float>{0.1f, -0.7f}));
}

TEST(WavReader, SeekMovesWithinTheDataAndStopsAtItsEnd) {
  ScratchFolder scratch;
  WavBytes file = WavBytes{}.riff().fmt(1, 2, 8000, 16).data(0);
  // The right channel is the left one negated, so a seek that landed between the channels would
  // show. At 4 bytes a frame the 24,000 bytes are more than one buffer holds.
  for (int i = 0; i < 6000; ++i) file.u16(static_cast<std::uint16_t>(i)).u16(static_cast<std::uint16_t>(-i));
  auto reader = WavReader::open(scratch.put("seek.wav", file.bytes));
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->read(10));
  // The target is byte 44 + 4321 × 4 = 17,328, beyond the 8192 bytes buffered so far.
  ASSERT_TRUE(reader->seek_frame(4321));
  EXPECT_EQ(reader->frames_read(), 4321u);
  const auto at = reader->read(2);
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, (std::vector<float>{4321.0f / 32768, -4321.0f / 32768, 4322.0f / 32768, -4322.0f / 32768}));

  ASSERT_TRUE(reader->seek_frame(1'000'000));
  EXPECT_EQ(reader->frames_read(), 6000u);
  const auto past = reader->read(10);
  ASSERT_TRUE(past);
  EXPECT_TRUE(past->empty());

  // Going back from the end must make the whole file readable again, so the count of frames read
  // has to move together with the file offset.
  ASSERT_TRUE(reader->seek_frame(0));
  const auto again = reader->read(6000);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size(), 12'000u);
  // Frame 5999, the last one, starts at sample 5999 × 2 = 11,998.
  EXPECT_EQ((*again)[11'998], 5999.0f / 32768);
}

}  // namespace
}  // namespace corvelin::auphonic
