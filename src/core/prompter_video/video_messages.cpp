/*
 * Writes and reads the messages byte by byte at fixed offsets, so neither the host's byte order
 * nor struct padding affects them. Encoders start from a zeroed array and fill in only the fields
 * they use, which leaves the ports and spare slots 0. The ring and frame readers check nothing but
 * the length, so a caller picks the reader by the id from read_header and checks counts and
 * indexes itself.
 */
#include "core/prompter_video/video_messages.h"

#include <bit>
#include <cstring>

namespace corvelin::prompter_video {
namespace {

// The argument's type decides how many bytes are written, low byte first: a 32-bit 84 becomes 84,
// 0, 0, 0. The bit casts keep a double's exact pattern where a plain cast would round it to an
// integer. The caller ensures the value fits at `at`.
template <class T>
void put(std::span<std::uint8_t> out, std::size_t at, T value) {
  std::uint64_t bits = 0;
  if constexpr (sizeof(T) == 8) {
    bits = std::bit_cast<std::uint64_t>(value);
  } else if constexpr (sizeof(T) == 4) {
    bits = std::bit_cast<std::uint32_t>(value);
  } else {
    bits = static_cast<std::uint64_t>(value);
  }
  for (std::size_t i = 0; i < sizeof(T); ++i) out[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::uint64_t get(std::span<const std::uint8_t> in, std::size_t at, std::size_t width) {
  std::uint64_t v = 0;
  // Each byte is widened to 64 bits before the shift; as a plain int, a shift of 32 or more would
  // be undefined.
  for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t{in[at + i]} << (8 * i);
  return v;
}

void put_header(std::span<std::uint8_t> out, std::uint32_t bits, std::uint32_t size, std::uint32_t id) {
  put(out, 0, bits);
  put(out, 4, size);
  put(out, 20, id);
}

}  // namespace

std::array<std::uint8_t, kRingMessageSize> encode_ring(std::uint32_t generation, std::uint32_t count) {
  std::array<std::uint8_t, kRingMessageSize> out{};
  // Four slots of 12 bytes fill 28 to 75; a fifth would run into the generation at 76 and the
  // count at 80.
  const std::uint32_t n = count < kMaxRingSurfaces ? count : static_cast<std::uint32_t>(kMaxRingSurfaces);
  put_header(out, 0x80000013, kRingMessageSize, kRingMessageId);
  put(out, 24, n);
  // Slot 2, for example, starts at 52: its number takes 52 to 55, 56 to 61 stay 0, and its last
  // two bytes are 62 and 63.
  for (std::uint32_t k = 0; k < n; ++k) {
    put(out, 28 + 12 * k, k);  // the descriptor's position among those sent with the message
    out[38 + 12 * k] = 17;
    out[39 + 12 * k] = 0;
  }
  put(out, 76, generation);
  put(out, 80, n);
  return out;
}

std::array<std::uint8_t, kFrameMessageSize> encode_frame(const FrameMessage& frame) {
  std::array<std::uint8_t, kFrameMessageSize> out{};
  put_header(out, 0x13, kFrameMessageSize, kFrameMessageId);
  put(out, 24, frame.generation);
  put(out, 28, frame.index);
  put(out, 32, frame.sequence);
  put(out, 40, frame.presentation);
  put(out, 48, frame.sent);
  return out;
}

std::array<std::uint8_t, kFrameMessageSize> encode_clear(std::uint32_t generation) {
  std::array<std::uint8_t, kFrameMessageSize> out{};
  // As long as a frame message, so only the id tells the two apart.
  put_header(out, 0x13, kFrameMessageSize, kClearMessageId);
  put(out, 24, generation);
  return out;
}

std::optional<MessageHeader> read_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  return MessageHeader{static_cast<std::uint32_t>(get(bytes, 0, 4)), static_cast<std::uint32_t>(get(bytes, 4, 4)),
                       static_cast<std::uint32_t>(get(bytes, 20, 4))};
}

std::optional<RingMessage> read_ring(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kRingMessageSize) return std::nullopt;
  RingMessage ring;
  ring.descriptor_count = static_cast<std::uint32_t>(get(bytes, 24, 4));
  // Reads all four slots whatever the descriptor count says; an unused slot gives 0, the same as a
  // surface.
  for (std::size_t k = 0; k < kMaxRingSurfaces; ++k) ring.types[k] = bytes[39 + 12 * k];
  ring.generation = static_cast<std::uint32_t>(get(bytes, 76, 4));
  ring.count = static_cast<std::uint32_t>(get(bytes, 80, 4));
  return ring;
}

std::optional<FrameMessage> read_frame(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kFrameMessageSize) return std::nullopt;
  FrameMessage frame;
  frame.generation = static_cast<std::uint32_t>(get(bytes, 24, 4));
  frame.index = static_cast<std::uint32_t>(get(bytes, 28, 4));
  frame.sequence = get(bytes, 32, 8);
  frame.presentation = std::bit_cast<double>(get(bytes, 40, 8));
  frame.sent = std::bit_cast<double>(get(bytes, 48, 8));
  return frame;
}

}  // namespace corvelin::prompter_video
