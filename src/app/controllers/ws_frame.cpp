/*
 * Turns bytes into checked frames and frames back into bytes, keeping no state between calls.
 * parse_frame judges the header as far as it has come, then waits for the whole payload before it
 * copies and unmasks it. frame_bytes is its counterpart and shares the masking routine, since
 * applying the same XOR key twice restores the data. Lengths and close codes go through a pair of
 * big-endian helpers.
 */
#include "app/controllers/ws_frame.h"

#include <cstring>

namespace corvelin::app::controllers::ws {

namespace {

// Also the largest length that fits the second byte itself, as 126 and 127 announce a longer form.
constexpr std::uint64_t kLargestControlPayload = 125;
// 125 less the two bytes of the close code.
constexpr std::size_t kLargestCloseReason = 123;

// 1002 is the WebSocket close code for a protocol error.
WsError protocol(std::string_view reason) { return {WsError::Protocol{1002, std::string(reason)}}; }

// out[i] = in[i] ^ key[i mod 4], eight bytes at a time: unmasking is the one pass over every byte a message takes.
void masked_copy(char* out, const char* in, std::size_t size, const std::array<std::uint8_t, 4>& key) {
  // The key twice over, in memory order, so the word lines up with the bytes on either byte order.
  std::uint8_t lanes[8];
  for (std::size_t i = 0; i < 8; ++i) lanes[i] = key[i % 4];
  // memcpy moves the words because neither buffer need be aligned for 64-bit access.
  std::uint64_t wide;
  std::memcpy(&wide, lanes, 8);
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, in + i, 8);
    word ^= wide;
    std::memcpy(out + i, &word, 8);
  }
  // The rest of fewer than eight bytes. i is a multiple of 8 here, so the key goes on in step: of
  // 13 bytes, the last five use key bytes 0, 1, 2, 3 and 0.
  for (; i < size; ++i) out[i] = static_cast<char>(static_cast<std::uint8_t>(in[i]) ^ key[i % 4]);
}

std::uint64_t big_endian(std::string_view bytes) {
  std::uint64_t value = 0;
  // The cast keeps a byte of 0x80 or more from being sign-extended over the bits above it. 0x01
  // 0x2C gives 1 * 256 + 44 = 300.
  for (const char c : bytes) value = (value << 8) | static_cast<std::uint8_t>(c);
  return value;
}

void append_big_endian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

WsError WsError::from(std::error_code error) {
  if (error == std::errc::resource_unavailable_try_again || error == std::errc::operation_would_block ||
      error == std::errc::timed_out)
    return {TimedOut{}};
  return {Io{error.message()}};
}

Result<std::optional<Frame>, WsError> parse_frame(std::string_view buffer, bool masked, std::uint64_t largest_payload) {
  // An empty optional means "read more" and is not an error; the caller keeps its bytes and calls
  // again with a longer buffer.
  if (buffer.size() < 2) return std::optional<Frame>();
  const auto first = static_cast<std::uint8_t>(buffer[0]);
  const auto second = static_cast<std::uint8_t>(buffer[1]);
  const bool fin = first & 0x80;
  const std::uint8_t code = first & 0x0F;
  const bool has_mask = second & 0x80;
  // The checks in this group need only the first two bytes. Their order decides which reason is
  // reported when several apply.
  if (first & 0x70) return unexpected(protocol("reserved bits set"));
  if (has_mask != masked)
    return unexpected(protocol(masked ? "an unmasked frame from a client" : "a masked frame from a server"));
  if (code >= 3 && code <= 7) return unexpected(protocol("a reserved data opcode"));
  if (code >= 8 && !fin) return unexpected(protocol("a fragmented control frame"));
  if (code >= 11) return unexpected(protocol("a reserved control opcode"));

  std::uint64_t length = second & 0x7F;
  std::size_t header = 2;
  if (length == 126) {
    if (buffer.size() < 4) return std::optional<Frame>();
    length = big_endian(buffer.substr(2, 2));
    header = 4;
  } else if (length == 127) {
    if (buffer.size() < 10) return std::optional<Frame>();
    length = big_endian(buffer.substr(2, 8));
    // The protocol allows 63 bits of length, so this is malformed whatever limit the caller set.
    if (length >> 63) return unexpected(protocol("length's top bit set"));
    header = 10;
  }
  // Comes before the caller's limit, so an overlong control frame is a protocol error and never
  // TooBig.
  if (code >= 8 && length > kLargestControlPayload) return unexpected(protocol("a control frame over 125 bytes"));
  if (length > largest_payload) return unexpected(WsError{WsError::TooBig{}});

  // The room is compared by subtraction, which can't wrap: the header is known to be there, and
  // the key is checked before it is subtracted. A masked payload of 300 bytes needs 4 + 4 + 300 =
  // 308.
  const std::size_t key_bytes = has_mask ? 4 : 0;
  // The length fits the buffer's size type once it is known to be below what the buffer holds.
  if (buffer.size() - header < key_bytes || buffer.size() - header - key_bytes < length) return std::optional<Frame>();
  Frame frame;
  frame.fin = fin;
  frame.opcode = code;
  frame.consumed = header + key_bytes + static_cast<std::size_t>(length);
  const char* payload = buffer.data() + header + key_bytes;
  if (has_mask) {
    std::array<std::uint8_t, 4> key{};
    std::memcpy(key.data(), buffer.data() + header, 4);
    frame.payload.resize(static_cast<std::size_t>(length));
    masked_copy(frame.payload.data(), payload, frame.payload.size(), key);
  } else {
    frame.payload.assign(payload, static_cast<std::size_t>(length));
  }
  return std::optional<Frame>(std::move(frame));
}

std::string frame_bytes(bool fin, std::uint8_t opcode, std::string_view payload,
                        std::optional<std::array<std::uint8_t, 4>> mask) {
  std::string out;
  // 14 is the longest header: two bytes, an eight-byte length and a four-byte key.
  out.reserve(payload.size() + 14);
  out += static_cast<char>((fin ? 0x80 : 0) | (opcode & 0x0F));
  const unsigned mask_bit = mask ? 0x80 : 0;
  if (payload.size() <= 125) {
    out += static_cast<char>(mask_bit | payload.size());
  } else if (payload.size() <= 0xFFFF) {
    out += static_cast<char>(mask_bit | 126);
    append_big_endian(out, payload.size(), 2);
  } else {
    out += static_cast<char>(mask_bit | 127);
    append_big_endian(out, payload.size(), 8);
  }
  if (!mask) {
    out += payload;
    return out;
  }
  out.append(reinterpret_cast<const char*>(mask->data()), 4);
  // The offset is kept instead of a pointer, as the resize may move the string.
  const std::size_t start = out.size();
  out.resize(start + payload.size());
  masked_copy(out.data() + start, payload.data(), payload.size(), *mask);
  return out;
}

std::string close_payload(std::uint16_t code, std::string_view reason) {
  std::string out;
  append_big_endian(out, code, 2);
  if (reason.size() > kLargestCloseReason) {
    // reason[cut] is the first byte to be dropped. If it continues a character, the cut moves
    // back: after 122 letters and a two-byte character, byte 123 is the second half, so 122 bytes
    // stay.
    std::size_t cut = kLargestCloseReason;
    // Back to the start of a character, so the peer still reads the reason as UTF-8.
    while (cut > 0 && (static_cast<std::uint8_t>(reason[cut]) & 0xC0) == 0x80) --cut;
    reason = reason.substr(0, cut);
  }
  out += reason;
  return out;
}

}  // namespace corvelin::app::controllers::ws
