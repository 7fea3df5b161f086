#pragma once
// A socket address of any family as the system hands it over (accept, getsockname), with its length.

#include <sys/socket.h>

namespace corvelin::app::controllers {

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

}  // namespace corvelin::app::controllers
