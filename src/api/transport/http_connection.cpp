/*
 * Moves bytes over a connected socket and frames replies on it. JSON values and errors are
 * serialised and passed to send, which puts the head and body into one string, writes it through
 * the write_all loop and then shuts the sending direction. The time-outs are socket options, so
 * they take effect inside the plain send and recv calls, where an expired one looks like any other
 * failure.
 */
#include "api/transport/http_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <fmt/format.h>

#include "api/codecs/service_json.h"
#include "core/json/json_value.h"

namespace corvelin::http {

// A non-blocking socket returns from send and recv at once with EAGAIN, so the time-outs set below
// would bound nothing. The flags are written back only if they were read and the bit is set.
void make_blocking(int socket) {
  const int flags = ::fcntl(socket, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) (void)::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);
}

bool peer_hung_up(int socket) {
  pollfd peer{socket, POLLRDHUP, 0};
  // POLLRDHUP has to be asked for, while the other three are reported regardless. POLLIN is not
  // requested, so unread bytes don't count as a hang-up, and a failing poll gives false.
  return ::poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::string_view reason_phrase(std::uint16_t status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

std::uint16_t status_for(std::string_view code) {
  const auto known = service_error_code_from_raw(code);
  if (!known) return 500;
  using C = ServiceErrorCode;
  switch (*known) {
    case C::badRequest:
    case C::invalid: return 400;
    case C::notFound: return 404;
    case C::overlap:
    case C::locked:
    case C::staleRevision:
    case C::nothingToUndo:
    case C::nothingToRedo: return 409;
    case C::notImplemented: return 501;
    case C::unavailable:
    case C::interrupted: return 503;
    case C::unauthorized: return 401;
    case C::internalError: return 500;
  }
  // Reached only by a value outside the enumerators. With no default above, a compiler can warn
  // when a new code lacks a case.
  return 500;
}

bool HTTPConnection::write_all(std::string_view bytes) { return write_all(bytes, 0); }

// send may accept only part of the bytes, so the loop drops what went out and offers the rest. On
// false, some bytes may already have been sent.
bool HTTPConnection::write_all(std::string_view bytes, int flags) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | flags);
    if (sent < 0 && errno == EINTR) continue;
    // An expired send time-out also lands here, as -1 with EAGAIN.
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void set_socket_timeout(int socket, int option, double seconds) {
  timeval limit{};
  // A zero timeval means no limit to the system, which is what 0, negative values and NaN leave in
  // place.
  if (seconds > 0) {
    const double whole = std::floor(std::min(seconds, 1e9));
    // 2.5 seconds becomes tv_sec 2 and tv_usec 500000. The clamp to 1e9 keeps the conversion to an
    // integer in range.
    limit.tv_sec = static_cast<time_t>(whole);
    limit.tv_usec = static_cast<suseconds_t>((std::min(seconds, 1e9) - whole) * 1e6);
    // A tiny bound such as 1e-7 truncates to zero, which would mean waiting forever; one
    // microsecond keeps it a bound.
    if (limit.tv_sec == 0 && limit.tv_usec == 0) limit.tv_usec = 1;
  }
  ::setsockopt(socket, SOL_SOCKET, option, &limit, sizeof limit);
}

void HTTPConnection::set_send_timeout(double seconds) { set_socket_timeout(socket_.get(), SO_SNDTIMEO, seconds); }

void HTTPConnection::set_receive_timeout(double seconds) { set_socket_timeout(socket_.get(), SO_RCVTIMEO, seconds); }

long HTTPConnection::receive(char* into, std::size_t size) {
  while (true) {
    const ssize_t got = ::recv(socket_.get(), into, size, 0);
    // Only an interrupting signal is retried; the end of the stream and time-outs go to the caller
    // as they are.
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

void HTTPConnection::send(std::uint16_t status, std::string_view content_type, std::string_view body) {
  std::string reply = fmt::format(
      "HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: no-store\r\nConnection: "
      "close\r\n\r\n",
      status, reason_phrase(status), content_type, body.size());
  reply += body;
  // Held back until the half-close, the reply's last bytes leave in one segment with the end of the stream:
  // a client reading to the end wakes once, not for the bytes and again for the end.
  (void)write_all(reply, MSG_MORE);
  ::shutdown(socket_.get(), SHUT_WR);
}

void HTTPConnection::send_json(const JSONValue& value, std::uint16_t status) {
  send(status, json_content_type, to_compact(service_json::conforming(value.to_json())));
}

void HTTPConnection::send_error(const ServiceError& error, std::optional<std::uint16_t> status) {
  send(status.value_or(status_for(error.code)), json_content_type,
       service_json::encode(service_json::ErrorEnvelope{error}));
}

}  // namespace corvelin::http
