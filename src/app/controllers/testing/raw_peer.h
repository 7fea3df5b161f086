#pragma once
// A remote written with plain sockets, for what a WebSocket library won't send: unmasked frames, oversized
// messages, broken close frames, a head that never ends, a peer that stops reading. It connects to the
// controllers server on this computer's loopback and reads what the server writes back, frame by frame.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "app/controllers/ws_frame.h"
#include "core/files/file_descriptor.h"

namespace corvelin::app::controllers::server::testing {

inline constexpr std::array<std::uint8_t, 4> kPeerMask = {0x37, 0xfa, 0x21, 0x3d};

inline std::string upgrade_request(std::string_view extra_headers = "") {
  std::string bytes =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
  bytes += extra_headers;
  return bytes + "\r\n";
}

class RawPeer {
 public:
  // A receive buffer, when given, is set before connecting, so the window never grows past it.
  explicit RawPeer(std::uint16_t port, int receive_buffer = 0)
      : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (receive_buffer > 0) ::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = ::connect(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval limit{5, 0};
    ::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }

  bool connected() const { return connected_; }
  int descriptor() const { return socket_.get(); }

  bool send(std::string_view bytes) { return send_all(socket_.get(), bytes).has_value(); }
  bool send_frame(std::uint8_t opcode, std::string_view payload, bool masked = true) {
    return send(ws::frame_bytes(true, opcode, payload, masked ? std::optional(kPeerMask) : std::nullopt));
  }
  bool send_text(std::string_view text) { return send_frame(ws::opcode::kText, text); }

  // Sends the upgrade request and reads the answer's head; the head, or what came before the server hung up.
  std::string handshake(std::string_view extra_headers = "") {
    send(upgrade_request(extra_headers));
    return read_head();
  }

  // The answer's head to a request already sent, or what came before the server hung up or went quiet.
  std::string handshake_answer() { return read_head(); }

  // The same with the request sent a line at a time, `between` apart, as a peer on a slow link sends it.
  std::string slow_handshake(std::chrono::milliseconds between) {
    const std::string request = upgrade_request();
    for (std::size_t start = 0; start < request.size();) {
      const std::size_t end = request.find("\r\n", start) + 2;
      if (start > 0) std::this_thread::sleep_for(between);
      if (!send(std::string_view(request).substr(start, end - start))) break;
      start = end;
    }
    return read_head();
  }

  // The same in `pieces` pieces of about equal size, `between` apart.
  std::string pieced_handshake(std::size_t pieces, std::chrono::milliseconds between) {
    const std::string request = upgrade_request();
    const std::size_t size = (request.size() + pieces - 1) / pieces;
    for (std::size_t start = 0; start < request.size(); start += size) {
      if (start > 0) std::this_thread::sleep_for(between);
      if (!send(std::string_view(request).substr(start, size))) break;
    }
    return read_head();
  }

  // The next frame from the server; none when the server ended the stream or nothing came within 5 s.
  std::optional<ws::Frame> next_frame() {
    while (true) {
      auto parsed = ws::parse_frame(buffer_, false, 1 << 26);
      if (!parsed) return std::nullopt;
      if (*parsed) {
        ws::Frame frame = std::move(**parsed);
        buffer_.erase(0, frame.consumed);
        return frame;
      }
      if (!read_more()) return std::nullopt;
    }
  }

  // The next text frame's text, skipping other frames; empty when none came.
  std::string next_text() {
    while (auto frame = next_frame())
      if (frame->opcode == ws::opcode::kText) return frame->payload;
    return {};
  }

  // The code of the close frame the server sends next (the frames before it are skipped); 0 when none came.
  std::uint16_t close_code() {
    while (auto frame = next_frame()) {
      if (frame->opcode != ws::opcode::kClose) continue;
      if (frame->payload.size() < 2) return 0;
      return static_cast<std::uint16_t>((static_cast<std::uint8_t>(frame->payload[0]) << 8) |
                                        static_cast<std::uint8_t>(frame->payload[1]));
    }
    return 0;
  }

  // Whether the server has ended the stream, as far as has been read.
  bool ended() const { return ended_; }

  // Whether the server ends the stream within the time (after whatever frames it still sends).
  bool hung_up(int seconds = 5) {
    timeval limit{seconds, 0};
    ::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    while (read_more()) buffer_.clear();
    return ended_;
  }

 private:
  std::string read_head() {
    while (true) {
      const std::size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::string head = buffer_.substr(0, end + 4);
        buffer_.erase(0, end + 4);
        return head;
      }
      if (!read_more()) return std::exchange(buffer_, {});
    }
  }

  bool read_more() {
    char chunk[65'536];
    const ssize_t got = ::recv(socket_.get(), chunk, sizeof chunk, 0);
    // A server that closes with bytes of ours unread resets the stream: that ends it too.
    if (got == 0 || (got < 0 && errno == ECONNRESET)) ended_ = true;
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  FileDescriptor socket_;
  std::string buffer_;
  bool connected_ = false;
  bool ended_ = false;
};

// Polls until the condition holds or five seconds have passed; whether it held.
template <class Condition>
bool eventually(Condition condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace corvelin::app::controllers::server::testing
