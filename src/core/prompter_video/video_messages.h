#pragma once
// The three messages the application sends the teleprompter helper about its video, never the other way: a
// ring of surfaces (their descriptors travel beside the bytes, in slot order), the newest frame, and clear.
// Little-endian bytes with a 24-byte header of bits, size, three port fields (always 0 here) and the id.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace corvelin::prompter_video {

inline constexpr std::uint32_t kRingMessageId = 0x54500001;
inline constexpr std::uint32_t kFrameMessageId = 0x54500002;
inline constexpr std::uint32_t kClearMessageId = 0x54500003;
inline constexpr std::size_t kRingMessageSize = 84;
inline constexpr std::size_t kFrameMessageSize = 56;
inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::uint32_t kComplexBit = 0x80000000;
inline constexpr std::size_t kMaxRingSurfaces = 4;

struct MessageHeader {
  std::uint32_t bits = 0;
  std::uint32_t size = 0;
  std::uint32_t id = 0;

  bool complex() const { return (bits & kComplexBit) != 0; }
};

struct RingMessage {
  std::uint32_t descriptor_count = 0;
  std::array<std::uint8_t, kMaxRingSurfaces> types{};  // 0 for a surface descriptor
  std::uint32_t generation = 0;
  std::uint32_t count = 0;
};

struct FrameMessage {
  std::uint32_t generation = 0;
  std::uint32_t index = 0;
  std::uint64_t sequence = 0;
  double presentation = 0;  // seconds
  double sent = 0;          // host clock seconds just before sending
};

std::array<std::uint8_t, kRingMessageSize> encode_ring(std::uint32_t generation, std::uint32_t count);
std::array<std::uint8_t, kFrameMessageSize> encode_frame(const FrameMessage& frame);
std::array<std::uint8_t, kFrameMessageSize> encode_clear(std::uint32_t generation);

// None for fewer than 24 bytes; the size field is as written, not checked against the bytes.
std::optional<MessageHeader> read_header(std::span<const std::uint8_t> bytes);
// Each none unless the bytes are exactly that message's size.
std::optional<RingMessage> read_ring(std::span<const std::uint8_t> bytes);
std::optional<FrameMessage> read_frame(std::span<const std::uint8_t> bytes);

}  // namespace corvelin::prompter_video
