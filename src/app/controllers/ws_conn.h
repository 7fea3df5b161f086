#pragma once
// One accepted WebSocket connection on a blocking socket: the bytes received and not yet used, the opening
// handshake and frame reading. Bytes that arrive behind the request head stay in the buffer and are the start of
// the first frame. Reads take at most 8 KiB at a time; dropping the connection closes its socket.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/controllers/ws_frame.h"
#include "app/controllers/ws_request.h"
#include "core/files/file_descriptor.h"

namespace corvelin::app::controllers::ws {

using Deadline = std::chrono::steady_clock::time_point;

inline constexpr std::size_t kReadSize = 8'192;

class Conn {
 public:
  explicit Conn(FileDescriptor socket) : socket_(std::move(socket)) {}

  int descriptor() const { return socket_.get(); }
  std::string_view buffered() const { return buffer_; }

  // The request head up to and including its empty line. Fails with BadRequest ("not text", "the request is too
  // long"), TimedOut once the deadline has passed, or Io ("closed" when the peer ended the stream). `heard`, when
  // given, is called after each read that brought bytes, with their count.
  Result<std::string, HandshakeError> read_head(Deadline deadline, const std::function<void(std::size_t)>& heard = {});

  // The next frame, reading from the socket (within its read time-out) while the buffer holds none.
  Result<Frame, WsError> read_frame(bool masked, std::uint64_t largest_payload);

 private:
  // Appends what one read brings: the count (0 when the peer ended the stream), or the read's error.
  Result<std::size_t, std::error_code> read_some();

  FileDescriptor socket_;
  std::string buffer_;
};

// Reads, checks and answers the opening request: 101 with the accept key, or 400, 403 (a foreign Origin), 426 or
// 503 with "Connection: close" before the error is returned. A request that never completes gets no answer. Only
// a failed write of the 101 answer is reported; the refusals are written as well as the peer lets them be. `heard`
// is called as bytes of the head arrive. `room`, when given, is asked once a good request is in and before it is
// answered: false refuses it with 503 and Unavailable, so a peer that can't be served is told so at once instead
// of being switched to a connection that then says nothing.
Result<Request, HandshakeError> server_handshake(Conn& conn, Deadline deadline,
                                                 const std::function<void(std::size_t)>& heard = {},
                                                 const std::function<bool()>& room = {});

}  // namespace corvelin::app::controllers::ws
