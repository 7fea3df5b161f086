/*
 * Runs the sample description parser on entries assembled byte by byte: first splitting an stsd,
 * then reading sound formats from the entries, then the key text built from those formats. The
 * last two tests go beneath that, to the MPEG-4 descriptors and the bit reader that supply the AAC
 * channel count. Several cases change or cut one byte of a good input, so they depend on the exact
 * layout that the box builder helpers write.
 */
#include "media/io/quicktime/sample_description.h"

#include <gtest/gtest.h>

#include <bit>

#include "media/io/testing/box_builder.h"

namespace corvelin::av::quicktime {
namespace {

using namespace testing;

// The count must not exceed the size, since the end iterator is not checked.
ByteVector first_bytes(const ByteVector& bytes, std::size_t count) { return {bytes.begin(), bytes.begin() + count}; }

TEST(SampleDescriptions, EntriesUpToTheirCount) {
  ByteVector b = version_flags(0);
  put32(b, 2);
  // Three entries against a count of 2, so `sowt` must be left out although its bytes are there.
  const ByteVector body = concat({b, box("mp4a", ByteVector(3, 9)), box("lpcm", {}), box("sowt", {})});
  const auto found = parse_descriptions(body);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], (SampleDescription{{9, 9, 9}, fourcc("mp4a")}));
  EXPECT_EQ(found[1].format, fourcc("lpcm"));
  // Seven bytes cannot hold the version, flags and entry count.
  EXPECT_TRUE(parse_descriptions(ByteVector(7)).empty());
}

TEST(AudioFormats, VersionsAndTheAacChannelConfiguration) {
  // In bits 00010 0011 0111 000: object type 2, frequency index 3, channel configuration 7, which
  // stands for eight channels.
  const ByteVector eight_channels{0x11, 0xb8};      // AAC LC, 48 kHz, configuration 7
  // In bits 11111 000001 0011 0001 and padding. Without the 6-bit step after the escape, the index
  // and configuration would be read from the wrong place.
  const ByteVector escaped_type{0xf8, 0x26, 0x20};  // object type 31 + 6 bits, index 3, configuration 1
  struct Case {
    const char* name;
    std::string_view format;
    ByteVector body;
    std::optional<AudioFormat> expected;
  };
  // In the AAC cases the entry's own count differs from the configured one, so the expected value
  // shows which was used. A lone 0x11 leaves 3 bits after the object type, too few for the
  // frequency index, and the entry's 2 channels stay. The short bodies are each one byte below
  // what their version needs: 64, 32, and 10 to read the version at all.
  const Case cases[] = {
      {"version 0", "twos", sound_body(0, 2, 16, 44100), AudioFormat{44100, 2, 16, std::nullopt, 0, 0}},
      {"version 1 AAC, configuration 7", "mp4a", sound_body(1, 2, 16, 48000, box("esds", esds_body(eight_channels))),
       AudioFormat{48000, 8, 16, std::nullopt, 1024, 1}},
      {"esds inside wave, with a URL", "mp4a",
       sound_body(0, 2, 16, 48000,
                  box("wave", {box("frma", ByteVector(4)), box("esds", esds_body(escaped_type, true))})),
       AudioFormat{48000, 1, 16, std::nullopt, 0, 0}},
      {"configuration 0 keeps the entry's count", "mp4a",
       sound_body(0, 6, 16, 48000, box("esds", esds_body({0x11, 0x80}))),
       AudioFormat{48000, 6, 16, std::nullopt, 0, 0}},
      {"config too short", "mp4a", sound_body(0, 2, 16, 48000, box("esds", esds_body({0x11}))),
       AudioFormat{48000, 2, 16, std::nullopt, 0, 0}},
      {"version 2", "lpcm", sound_body(2, 6, 24, 96000), AudioFormat{96000, 6, 24, 12, 1, 2}},
      {"version 2 too short", "lpcm", first_bytes(sound_body(2, 6, 24, 96000), 63), std::nullopt},
      {"version 1 too short", "mp4a", first_bytes(sound_body(1, 2, 16, 48000), 31), std::nullopt},
      {"nine bytes", "mp4a", ByteVector(9), std::nullopt},
  };
  for (const Case& c : cases) {
    const SampleDescription description{c.body, fourcc(c.format)};
    EXPECT_EQ(description.audio_format(), c.expected) << c.name;
  }
}

// The two 1024s have different sources: the version 0 `mp4a` entry has no such field and gets the
// AAC default, while the version 1 `ac-3` entry states it. In the same way `lpcm` carries its
// flags and `sowt` gets them from its type.
TEST(AudioFormatKey, OnePartPerDescription) {
  const std::vector<SampleDescription> descriptions{
      {sound_body(0, 2, 16, 48000), fourcc("mp4a")},
      {sound_body(2, 6, 24, 96000), fourcc("lpcm")},
      {sound_body(0, 1, 16, 44100), fourcc("sowt")},
      {sound_body(1, 2, 16, 44100), fourcc("ac-3")},
      {ByteVector(4), fourcc("avc1")},
  };
  EXPECT_EQ(audio_format_key(descriptions),
            "aac  48000.0 Hz 2 ch 0 bit flags 0 frames 1024 | lpcm 96000.0 Hz 6 ch 24 bit flags 12 frames 1 | "
            "sowt 44100.0 Hz 1 ch 16 bit flags 12 frames 1 | ac-3 44100.0 Hz 2 ch 0 bit flags 0 frames 1024 | ?");
  EXPECT_EQ(audio_format_key({}), "");
}

TEST(AudioSpecificConfig, MalformedDescriptorsGiveNone) {
  const ByteVector good = esds_body({0x12, 0x10});
  ASSERT_EQ(audio_specific_config(good).value().size(), 2u);
  const auto changed = [&](std::size_t at, std::uint8_t value) {
    ByteVector b = good;
    b[at] = value;
    return b;
  };
  EXPECT_FALSE(audio_specific_config(changed(4, 4)));      // not an ES descriptor
  // Byte 8 is the fourth length byte, so its top bit is masked off and 200 counts as 72, still
  // more than the box holds.
  EXPECT_FALSE(audio_specific_config(changed(8, 200)));    // longer than the box
  EXPECT_FALSE(audio_specific_config(changed(12, 5)));     // no decoder config
  EXPECT_FALSE(audio_specific_config(changed(11, 0x40)));  // a URL that runs past the descriptor
  // The lengths inside are unchanged, so the outermost descriptor now claims one byte more than
  // there is.
  EXPECT_FALSE(audio_specific_config(ByteVector(good.begin(), good.end() - 1)));
  EXPECT_FALSE(descriptor(ByteVector{5}));
  // The three 0x80 bytes add nothing but zeros, and 0x81 adds 1.
  const auto four_byte_length = descriptor(ByteVector{5, 0x80, 0x80, 0x80, 0x81, 1});
  ASSERT_TRUE(four_byte_length);  // the fourth length byte ends the length whatever its top bit
  EXPECT_EQ(four_byte_length->body.size(), 1u);
}

TEST(Bits, ReadsAfterRemovingEmulationPrevention) {
  // Both 0x03 bytes go, the second after three zeros, which leaves 7 bytes or 56 bits. The reads
  // take 16 + 8 + 24 + 4 = 52 of them, so 4 remain and a read of 5 must fail.
  Bits bits(ByteVector{0, 0, 3, 1, 0, 0, 0, 3, 0xff});
  EXPECT_EQ(bits.read(16), 0u);
  EXPECT_EQ(bits.read(8), 1u);  // the 0x03 after two zeros is gone
  EXPECT_EQ(bits.read(24), 0u);
  EXPECT_EQ(bits.read(4), 0xfu);
  EXPECT_EQ(bits.read(5), std::nullopt);
}

}  // namespace
}  // namespace corvelin::av::quicktime
