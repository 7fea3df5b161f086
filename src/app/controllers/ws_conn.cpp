/*
 * Carries one WebSocket connection from its opening request to its frames over a blocking socket.
 * Both read loops work the same way: they look for a complete unit at the front of the shared
 * buffer, cut it off, and go to the socket only when none is there. server_handshake takes the
 * head first, then parses it, checks its origin, asks for room and answers. Frames can be read
 * only after that, since the head has to leave the buffer before a frame can be at its front.
 */
#include "app/controllers/ws_conn.h"

#include <sys/socket.h>

#include <cerrno>

#include <fmt/format.h>

#include "api/transport/http_connection.h"
#include "core/json/utf8.h"

namespace corvelin::app::controllers::ws {

namespace {

constexpr std::string_view kEndOfHead = "\r\n\r\n";

constexpr std::string_view kUpgradeRequired =
    "HTTP/1.1 426 Upgrade Required\r\nSec-WebSocket-Version: 13\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kBadRequest = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kForbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kUnavailable =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// EAGAIN is how a blocking socket reports that its receive time-out ran out, so it counts as
// TimedOut here and not as a broken connection.
HandshakeError handshake_error(std::error_code error) {
  if (error == std::errc::resource_unavailable_try_again || error == std::errc::operation_would_block ||
      error == std::errc::timed_out)
    return {HandshakeError::TimedOut{}};
  return {HandshakeError::Io{error.message()}};
}

}  // namespace

Result<std::size_t, std::error_code> Conn::read_some() {
  const std::size_t start = buffer_.size();
  // The buffer grows by a full read first, so recv writes straight behind the bytes already held.
  // Each way out then trims it to what really came; otherwise zero bytes would be parsed as input.
  buffer_.resize(start + kReadSize);
  while (true) {
    const ssize_t got = ::recv(socket_.get(), buffer_.data() + start, kReadSize, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Taken before the resize, so that nothing in between can change the error.
      const std::error_code error = last_os_error();
      buffer_.resize(start);
      return unexpected(error);
    }
    buffer_.resize(start + static_cast<std::size_t>(got));
    return static_cast<std::size_t>(got);
  }
}

Result<std::string, HandshakeError> Conn::read_head(Deadline deadline, const std::function<void(std::size_t)>& heard) {
  std::size_t searched = 0;  // the terminator cannot start before this
  while (true) {
    // The terminator is looked for first: a head whose end came in the same read is taken whatever its size.
    if (buffer_.size() > 3) {
      const std::size_t end = buffer_.find(kEndOfHead, searched);
      if (end != std::string::npos) {
        std::string head = buffer_.substr(0, end + kEndOfHead.size());
        buffer_.erase(0, head.size());
        if (!utf8::is_valid(head)) return unexpected(HandshakeError{HandshakeError::BadRequest{"not text"}});
        return head;
      }
      // The last three bytes may be the beginning of a terminator split between reads. With 100
      // bytes held, the next search starts at 97.
      searched = buffer_.size() - 3;
    }
    if (buffer_.size() > kLargestHead)
      return unexpected(HandshakeError{HandshakeError::BadRequest{"the request is too long"}});
    // Worked out anew before each read, so a peer that sends a byte at a time can't stretch the
    // deadline.
    const auto left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return unexpected(HandshakeError{HandshakeError::TimedOut{}});
    http::set_socket_timeout(socket_.get(), SO_RCVTIMEO, left);
    const auto got = read_some();
    if (!got) return unexpected(handshake_error(got.error()));
    if (*got == 0) return unexpected(HandshakeError{HandshakeError::Io{"closed"}});
    if (heard) heard(*got);
  }
}

Result<Frame, WsError> Conn::read_frame(bool masked, std::uint64_t largest_payload) {
  while (true) {
    // Parsing starts again from the front after each read; an incomplete frame stays in the buffer
    // untouched, so a time-out here loses nothing.
    auto parsed = parse_frame(buffer_, masked, largest_payload);
    if (!parsed) return unexpected(std::move(parsed.error()));
    if (*parsed) {
      Frame frame = std::move(**parsed);
      buffer_.erase(0, frame.consumed);
      return frame;
    }
    const auto got = read_some();
    if (!got) return unexpected(WsError::from(got.error()));
    if (*got == 0) return unexpected(WsError{WsError::Io{"closed"}});
  }
}

Result<Request, HandshakeError> server_handshake(Conn& conn, Deadline deadline,
                                                 const std::function<void(std::size_t)>& heard,
                                                 const std::function<bool()>& room) {
  auto head = conn.read_head(deadline, heard);
  if (!head) return unexpected(std::move(head.error()));
  auto request = parse_request(*head);
  if (!request) {
    // Only a wrong version gets 426, which names the version that would be accepted; other parse
    // failures get 400.
    const bool wrong_version = std::holds_alternative<HandshakeError::WrongVersion>(request.error().value);
    (void)send_all(conn.descriptor(), wrong_version ? kUpgradeRequired : kBadRequest);
    return unexpected(std::move(request.error()));
  }
  if (request->origin && origin_is_foreign(*request->origin)) {
    (void)send_all(conn.descriptor(), kForbidden);
    return unexpected(HandshakeError{HandshakeError::Forbidden{*request->origin}});
  }
  // Asked last, so a request that is refused anyway never takes up a place.
  if (room && !room()) {
    (void)send_all(conn.descriptor(), kUnavailable);
    return unexpected(HandshakeError{HandshakeError::Unavailable{}});
  }
  const std::string answer = fmt::format(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
      "{}\r\n\r\n",
      accept_key(request->key));
  if (auto sent = send_all(conn.descriptor(), answer); !sent)
    return unexpected(HandshakeError{HandshakeError::Io{sent.error().message()}});
  return request;
}

}  // namespace corvelin::app::controllers::ws
