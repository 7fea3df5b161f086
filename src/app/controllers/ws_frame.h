#pragma once
// WebSocket frames: one frame read from the front of a byte buffer, checked before its payload is awaited, and the
// bytes of a frame or a close payload to write. Pure functions; the connection (ws_conn.h) feeds them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "core/result.h"

namespace corvelin::app::controllers::ws {

namespace opcode {
inline constexpr std::uint8_t kContinuation = 0;
inline constexpr std::uint8_t kText = 1;
inline constexpr std::uint8_t kBinary = 2;
inline constexpr std::uint8_t kClose = 8;
inline constexpr std::uint8_t kPing = 9;
inline constexpr std::uint8_t kPong = 10;
}  // namespace opcode

struct Frame {
  std::string payload;  // unmasked
  bool fin = false;
  std::uint8_t opcode = 0;
  std::size_t consumed = 0;  // bytes of the buffer the frame took
  friend bool operator==(const Frame&, const Frame&) = default;
};

struct WsError {
  // The close code to answer with and its fixed reason.
  struct Protocol {
    std::uint16_t code = 0;
    std::string reason;
    friend bool operator==(const Protocol&, const Protocol&) = default;
  };
  struct TooBig {
    friend bool operator==(const TooBig&, const TooBig&) = default;
  };
  struct Io {
    std::string text;
    friend bool operator==(const Io&, const Io&) = default;
  };
  // No frame within the socket's read time-out.
  struct TimedOut {
    friend bool operator==(const TimedOut&, const TimedOut&) = default;
  };

  std::variant<Protocol, TooBig, Io, TimedOut> value;

  // Would-block and time-outs become TimedOut, every other error Io with its text.
  static WsError from(std::error_code error);
  friend bool operator==(const WsError&, const WsError&) = default;
};

// The frame at the front of the buffer, none while more bytes are needed, or why the bytes can never be one. A
// server passes masked = true. A declared length over `largest_payload` fails with TooBig from the header alone.
Result<std::optional<Frame>, WsError> parse_frame(std::string_view buffer, bool masked, std::uint64_t largest_payload);

// The bytes of one frame: the shortest length form, and the payload masked when a key is given.
std::string frame_bytes(bool fin, std::uint8_t opcode, std::string_view payload,
                        std::optional<std::array<std::uint8_t, 4>> mask = std::nullopt);

// A close frame's payload: the code, big-endian, then the reason cut to at most 123 bytes (at a character's
// boundary), so that the payload never exceeds 125.
std::string close_payload(std::uint16_t code, std::string_view reason);

}  // namespace corvelin::app::controllers::ws
