#pragma once
// For tests and benchmarks: a plain client socket on a loopback port, as any local process may open one.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "api/transport/http_connection.h"

namespace corvelin::testing_support {

// A connect broken off by a signal goes on by itself; whether it got through is known once the socket is writable.
inline bool finished_after_signal(int s) {
  if (errno != EINTR) return false;
  pollfd polled{s, POLLOUT, 0};
  int ready;
  while ((ready = ::poll(&polled, 1, -1)) < 0 && errno == EINTR) {
  }
  int error = 0;
  socklen_t length = sizeof error;
  return ready == 1 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// Connected, with reads bounded by `read_seconds` (0: unbounded); -1 when nothing listens.
inline int dial_loopback(std::uint16_t port, double read_seconds = 0) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 && !finished_after_signal(s)) {
    ::close(s);
    return -1;
  }
  if (read_seconds > 0) http::set_socket_timeout(s, SO_RCVTIMEO, read_seconds);
  return s;
}

// One request on a fresh connection and everything the server sends back until it closes; empty when the
// exchange failed.
inline std::string round_trip(std::uint16_t port, std::string_view request) {
  const int s = dial_loopback(port);
  std::string reply;
  if (s >= 0 && ::send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    for (ssize_t got; (got = ::recv(s, buffer, sizeof buffer, 0)) > 0;)
      reply.append(buffer, static_cast<std::size_t>(got));
  }
  if (s >= 0) ::close(s);
  return reply;
}

}  // namespace corvelin::testing_support
