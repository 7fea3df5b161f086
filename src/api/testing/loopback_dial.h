#pragma once
// For tests only: a plain client socket on a loopback port, as any local process may open one.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "api/transport/http_connection.h"

namespace corvelin::testing_support {

// Connected, with reads bounded by `read_seconds` (0: unbounded); -1 when nothing listens.
inline int dial_loopback(std::uint16_t port, double read_seconds = 0) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    ::close(s);
    return -1;
  }
  if (read_seconds > 0) http::set_socket_timeout(s, SO_RCVTIMEO, read_seconds);
  return s;
}

}  // namespace corvelin::testing_support
