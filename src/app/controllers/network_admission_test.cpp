// The controllers server on a private network of its own, where a peer on the network holds many addresses: what
// it can take of the server with handshakes it never finishes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "api/testing/trickling_heads.h"
#include "app/controllers/controller_server.h"
#include "app/controllers/testing/private_network.h"
#include "app/controllers/testing/raw_peer.h"

namespace corvelin::app::controllers::server {
namespace network_admission_test {

using namespace std::chrono_literals;
using testing::eventually;
using testing::PrivateNetwork;
using testing::RawPeer;
using testing_support::TricklingHeads;

sockaddr_in ipv4(const std::string& text, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  ::inet_pton(AF_INET, text.c_str(), &address.sin_addr);
  return address;
}

// A connection from `source` to the server; -1 when it could not be made.
int dial_from(const std::string& source, std::uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in from = ipv4(source, 0);
  const sockaddr_in to = ipv4(PrivateNetwork::kServerAddress, port);
  if (s < 0 || ::bind(s, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    if (s >= 0) ::close(s);
    return -1;
  }
  return s;
}

// From eight addresses, as many handshakes as one address may have under way, never finished and begun again
// whenever they are cut: they fill the pool of connections proving themselves and nothing more, so a controller on
// the server's own computer is let in every time.
TEST(ControllersOnANetwork, HandshakesFromManyAddressesNeverKeepALoopbackControllerOut) {
  auto network = PrivateNetwork::make(8);
  if (!network) {
    if (std::getenv("CI")) FAIL() << network.error();
    GTEST_SKIP() << network.error();
  }
  const PrivateNetwork& net = **network;
  ServerOptions options;
  options.token = "secret";
  options.allow_lan = true;
  options.bonjour = {BonjourMode::Off{}};
  auto started = net.on_server_side([&] { return ControllerServer::start(options); });
  ASSERT_TRUE(started && *started) << (started ? started->error() : "the server's side could not be entered");
  std::unique_ptr<ControllerServer> server = std::move(**started);
  const std::uint16_t port = ntohs(reinterpret_cast<const sockaddr_in6*>(&server->bound.front().storage)->sin6_port);

  auto attack = net.on_remote_side([&] {
    std::vector<std::unique_ptr<TricklingHeads>> heads;
    for (const std::string& address : net.remote_addresses())
      heads.push_back(std::make_unique<TricklingHeads>([address, port] { return dial_from(address, port); },
                                                       kMostWaitingPerAddress, "GET / HTTP/1.1\r\nHost: 10.77.0.1\r\n",
                                                       250ms));
    return heads;
  });
  ASSERT_TRUE(attack);
  ASSERT_TRUE(eventually([&] { return server->shared->caps->proving() == kMostProving; }));

  const auto let_in = net.on_server_side([&] {
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
      RawPeer peer(port);
      if (peer.handshake().starts_with("HTTP/1.1 101 ")) ++answered;
    }
    return answered;
  });
  EXPECT_EQ(let_in, 20);
  EXPECT_EQ(server->shared->caps->proving(), kMostProving);
  EXPECT_EQ(server->stats().last_refusal, "too many connections");
  attack->clear();
  // Its stop wakes its accept threads on the server's side.
  net.on_server_side([&] { return std::exchange(server, nullptr) != nullptr; });
}

}  // namespace network_admission_test
}  // namespace corvelin::app::controllers::server
