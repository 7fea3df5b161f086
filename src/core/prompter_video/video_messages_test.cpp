/*
 * Pins the wire layout first, then the round trip. The offsets are read with a separate
 * little-endian reader, so a mistake made alike in the encoder and the decoder would still show.
 */
#include "core/prompter_video/video_messages.h"

#include <gtest/gtest.h>

namespace corvelin::prompter_video {
namespace {

// The little-endian number of `width` bytes (at most 8) at `offset`.
std::uint64_t at(std::span<const std::uint8_t> b, std::size_t offset, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t{b[offset + i]} << (8 * i);
  return v;
}

TEST(VideoMessagesTest, BytesSitAtTheirOffsets) {
  const auto ring = encode_ring(0xA1B2C3D4, 3);
  EXPECT_EQ(at(ring, 0, 4), 0x80000013u);
  EXPECT_EQ(at(ring, 4, 4), 84u);
  for (std::size_t port = 8; port < 20; port += 4) EXPECT_EQ(at(ring, port, 4), 0u) << port;  // the three ports
  EXPECT_EQ(at(ring, 20, 4), kRingMessageId);
  EXPECT_EQ(at(ring, 24, 4), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(ring[38 + 12 * k], 17);
    EXPECT_EQ(ring[39 + 12 * k], 0);
  }
  // Slot 3 starts at 28 + 12 * 3 = 64 and ends just before the generation at 76.
  for (std::size_t slot = 64; slot < 76; slot += 4) EXPECT_EQ(at(ring, slot, 4), 0u) << slot;  // slot 3 unused
  EXPECT_EQ(at(ring, 76, 4), 0xA1B2C3D4u);
  EXPECT_EQ(at(ring, 80, 4), 3u);
  EXPECT_EQ(at(encode_ring(5, 9), 24, 4), 4u);  // never more than four surfaces

  // Each byte of the sequence differs, so a swapped or shifted byte changes the number read back.
  const auto frame = encode_frame(FrameMessage{7, 2, 0x0102030405060708, 1.5, -2.25});
  EXPECT_EQ(at(frame, 0, 4), 0x13u);
  EXPECT_EQ(at(frame, 4, 4), 56u);
  EXPECT_EQ(at(frame, 20, 4), kFrameMessageId);
  EXPECT_EQ(at(frame, 24, 4), 7u);
  EXPECT_EQ(at(frame, 28, 4), 2u);
  EXPECT_EQ(at(frame, 32, 8), 0x0102030405060708u);
  // 1.5 has exponent field 0x3FF and fraction one half, giving 3FF8. -2.25 is -1.125 times 2, so
  // the sign and exponent give C00 and the eighth gives the 2.
  EXPECT_EQ(at(frame, 40, 8), 0x3FF8000000000000u);  // 1.5
  EXPECT_EQ(at(frame, 48, 8), 0xC002000000000000u);  // -2.25

  const auto clear = encode_clear(1);
  EXPECT_EQ(at(clear, 20, 4), kClearMessageId);
  EXPECT_EQ(at(clear, 24, 4), 1u);
  for (std::size_t field = 28; field < 56; field += 4) EXPECT_EQ(at(clear, field, 4), 0u) << field;
}

TEST(VideoMessagesTest, ReadsBackAndRefusesOtherSizes) {
  // The largest generation, with all 32 bits set, has to come back unchanged.
  const auto ring = read_ring(encode_ring(4294967295u, 2));
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->generation, 4294967295u);
  EXPECT_EQ(ring->descriptor_count, 2u);
  EXPECT_EQ(ring->count, 2u);
  const auto frame = read_frame(encode_frame(FrameMessage{9, 3, 42, 0.25, 100.5}));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->generation, 9u);
  EXPECT_EQ(frame->index, 3u);
  EXPECT_EQ(frame->sequence, 42u);
  EXPECT_EQ(frame->presentation, 0.25);
  EXPECT_EQ(frame->sent, 100.5);

  const auto bytes = encode_frame(FrameMessage{});
  EXPECT_FALSE(read_frame(std::span(bytes).first(55)));
  // A frame's 56 bytes are refused here by length alone, as a ring takes 84.
  EXPECT_FALSE(read_ring(bytes));
  EXPECT_FALSE(read_header(std::span(bytes).first(23)));
  // Exactly 24 bytes are enough, although the size field inside still says 56.
  const auto header = read_header(std::span(bytes).first(24));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->id, kFrameMessageId);
  EXPECT_FALSE(header->complex());
}

}  // namespace
}  // namespace corvelin::prompter_video
