// Where the server listens and what it advertises, with real sockets on loopback and a fake advertiser.

#include "app/controllers/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controllers/bonjour.h"
#include "app/controllers/controller_server.h"
#include "app/controllers/testing/raw_peer.h"

namespace corvelin::app::controllers::server {
namespace listener_test {

using testing::RawPeer;

// What one `register_service` call asked for. The defaulted `==` compares type, port and scope
// together, so a test can check a whole list of calls with one comparison.
struct Registration {
  std::string type;
  std::uint16_t port = 0;
  bool local_only = false;
  friend bool operator==(const Registration&, const Registration&) = default;
};

struct FakeAdvertiser final : bonjour::Advertiser {
  // Counts itself in the shared counter for as long as it exists, so `*live` is the number of
  // advertisements not yet withdrawn. Sharing the counter keeps it valid even if an advertisement
  // outlives the advertiser that made it.
  struct Held final : bonjour::Advertisement {
    // `this->live` is needed: plain `live` names the parameter, which is empty once it has been
    // moved into the member.
    explicit Held(std::shared_ptr<int> live) : live(std::move(live)) { ++*this->live; }
    ~Held() override { --*live; }
    std::shared_ptr<int> live;
  };

  Result<std::unique_ptr<bonjour::Advertisement>, std::string> register_service(std::string_view type,
                                                                                std::uint16_t port,
                                                                                bool local_only) override {
    // Recorded before `refuse` is looked at, so a refused call shows up in `registered` as well.
    registered.push_back({std::string(type), port, local_only});
    if (refuse) return unexpected(std::string("Bonjour didn't take the registration (error -1)."));
    return std::unique_ptr<bonjour::Advertisement>(std::make_unique<Held>(live));
  }

  std::vector<Registration> registered;
  std::shared_ptr<int> live = std::make_shared<int>(0);
  bool refuse = false;
};

// Anything that isn't AF_INET is read as IPv6. The port is stored in network byte order, hence the
// `ntohs`.
std::uint16_t port_of(const SocketAddress& address) {
  if (address.storage.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_port);
  return ntohs(reinterpret_cast<const sockaddr_in6*>(&address.storage)->sin6_port);
}

std::string host_text(const SocketAddress& address) {
  // INET6_ADDRSTRLEN is the longer of the two text sizes, so the buffer fits either family;
  // zeroed, it reads as empty text if the conversion fails.
  char text[INET6_ADDRSTRLEN] = {};
  if (address.storage.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_addr, text, sizeof text);
  else
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address.storage)->sin6_addr, text, sizeof text);
  return text;
}

std::vector<std::string> hosts(const ControllerServer& server) {
  std::vector<std::string> out;
  for (const SocketAddress& address : server.bound) out.push_back(host_text(address));
  return out;
}

// Starts a server with a fake advertiser in place of whatever the options held, and keeps a handle
// on the fake so a test can read what was registered. `server` begins as an error because a Result
// has to hold one or the other before the constructor's body assigns it.
struct Started {
  std::shared_ptr<FakeAdvertiser> advertiser = std::make_shared<FakeAdvertiser>();
  Result<std::unique_ptr<ControllerServer>, std::string> server = unexpected(std::string("not started"));

  explicit Started(ServerOptions options) {
    options.advertiser = advertiser;
    server = ControllerServer::start(std::move(options));
  }
};

// A socket of the test's own holding a loopback port: listening (it answers) or only bound (it doesn't).
struct Squatter {
  FileDescriptor socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  std::uint16_t port = 0;

  explicit Squatter(bool listening) {
    // The port stays zero here, so the bind takes a free one picked by the system and
    // `getsockname` below reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Without `listen` the port is taken but connections to it are refused, so `port_answers` says
    // false while another bind to it still fails.
    if (listening) {
      EXPECT_EQ(::listen(socket.get(), 1), 0);
    }
    socklen_t length = sizeof address;
    ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
};

TEST(ControllersPort, IsReadFromTheEnvironmentOrFallsBack) {
  // White space goes only from the ends: " 9000 " gives 9000 but "90 00" gives none. One plus is
  // allowed, not two and not one alone. 65535 is the largest value accepted, and "\t0\n" gives
  // port 0, which is a value and not the same as none.
  const std::vector<std::pair<const char*, std::optional<std::uint16_t>>> cases = {
      {"9000", 9000}, {" 9000 ", 9000}, {"+9000", 9000}, {"\t0\n", 0},   {"65535", 65535}, {"70000", {}}, {"-1", {}},
      {"nine", {}},   {"", {}},         {"90 00", {}},   {"++9000", {}}, {"+", {}},        {"9000x", {}}, {"\xff", {}},
  };
  for (const auto& [text, port] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(port_from_text(text), port);
  }
  ::setenv("CORVELIN_CONTROLLERS_PORT", " +9001 ", 1);
  EXPECT_EQ(port_from_environment(), 9001);
  ::unsetenv("CORVELIN_CONTROLLERS_PORT");
  EXPECT_EQ(port_from_environment(), std::nullopt);
}

TEST(ControllersListener, APortTheSystemPickedIsKeptAcrossNetworkSwitches) {
  ServerOptions options;
  options.bonjour = {BonjourMode::Standard{}};
  Started started(options);
  ASSERT_TRUE(started.server) << started.server.error();
  ControllerServer& server = **started.server;
  // No port was set in the options, so this is the system's pick; the rest of the test compares
  // against it after each switch.
  const std::uint16_t picked = port_of(server.bound.front());
  ASSERT_NE(picked, 0);
  EXPECT_EQ(hosts(server).front(), "127.0.0.1");
  // A loopback listen may hold more than one address, and they must all share the one port.
  for (const SocketAddress& address : server.bound) EXPECT_EQ(port_of(address), picked);
  EXPECT_TRUE(started.advertiser->registered.empty());

  server.stop_listening();
  ASSERT_TRUE(server.listen_now(true));
  // On the network the listener is the single wildcard address "::", which replaces the loopback
  // ones in `bound`.
  EXPECT_EQ(hosts(server), (std::vector<std::string>{"::"}));
  EXPECT_EQ(port_of(server.bound.front()), picked);
  EXPECT_EQ(started.advertiser->registered,
            (std::vector<Registration>{{std::string(bonjour::kServiceType), picked, false}}));
  EXPECT_EQ(*started.advertiser->live, 1);
  // IPv4 peers reach the dual-stack listener.
  EXPECT_TRUE(port_answers(picked));
  RawPeer peer(picked);
  EXPECT_NE(peer.handshake().find("101"), std::string::npos);

  server.stop_listening();
  // Stopping has to release the advertisement, which brings the count back from 1 to 0.
  EXPECT_EQ(*started.advertiser->live, 0);
  ASSERT_TRUE(server.listen_now(false));
  EXPECT_EQ(port_of(server.bound.front()), picked);
  // Still the one registration from the network listen: going back to loopback adds none.
  EXPECT_EQ(started.advertiser->registered.size(), 1u);
}

TEST(ControllersListener, AdvertisesOnlyWhileListeningOnTheNetwork) {
  struct Case {
    const char* what;
    BonjourMode mode;
    bool lan;
    bool loopback_only;
    std::vector<Registration> registered;  // the port filled in below
  };
  // Only a custom type is registered as local only. The last two rows ask for Bonjour but expect
  // no registration, because the server stays on loopback; in the last one `loopback_only`
  // outweighs `allow_lan`.
  const std::vector<Case> cases = {
      {"standard", {BonjourMode::Standard{}}, true, false, {{"_scrivala._tcp", 0, false}}},
      {"a type of its own, on this computer",
       {BonjourMode::Custom{"_own._tcp"}},
       true,
       false,
       {{"_own._tcp", 0, true}}},
      {"off", {BonjourMode::Off{}}, true, false, {}},
      {"network off", {BonjourMode::Standard{}}, false, false, {}},
      {"loopback only", {BonjourMode::Standard{}}, true, true, {}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    ServerOptions options;
    options.bonjour = each.mode;
    options.allow_lan = each.lan;
    options.loopback_only = each.loopback_only;
    Started started(options);
    ASSERT_TRUE(started.server) << started.server.error();
    std::vector<Registration> expected = each.registered;
    // The system picks the port at start, so the expected entries can only be completed now. Rows
    // that expect nothing skip this loop.
    for (Registration& registration : expected) registration.port = port_of((*started.server)->bound.front());
    EXPECT_EQ(started.advertiser->registered, expected);
    EXPECT_EQ(hosts(**started.server).front(), each.lan && !each.loopback_only ? "::" : "127.0.0.1");
  }
  // A refused registration leaves the listen standing.
  ServerOptions options;
  options.allow_lan = true;
  options.bonjour = {BonjourMode::Standard{}};
  auto advertiser = std::make_shared<FakeAdvertiser>();
  // The fake now returns an error from each registration, yet the start must succeed and the port
  // must answer.
  advertiser->refuse = true;
  options.advertiser = advertiser;
  auto server = ControllerServer::start(options);
  ASSERT_TRUE(server) << server.error();
  EXPECT_TRUE(port_answers(port_of((*server)->bound.front())));
}

TEST(ControllersListener, APortHeldByAnotherProgramIsRefusedByNameAndNothingIsBound) {
  // A listening holder is found by connecting to it. One that is only bound passes that check, so
  // the failure comes from the bind instead; both must give the same message.
  for (const bool listening : {true, false}) {
    SCOPED_TRACE(listening ? "found by the check" : "found by the bind");
    const Squatter squatter(listening);
    EXPECT_EQ(port_answers(squatter.port), listening);
    ServerOptions options;
    options.port = squatter.port;
    options.allow_lan = true;
    // Keeps the server on loopback although `allow_lan` is set, the address the squatter holds.
    options.loopback_only = true;
    options.bonjour = {BonjourMode::Standard{}};
    Started started(options);
    ASSERT_FALSE(started.server);
    EXPECT_EQ(started.server.error(), "Port " + std::to_string(squatter.port) +
                                          " is in use by another app (Scrivala?). Quit it, then try again.");
    EXPECT_TRUE(started.advertiser->registered.empty());
  }
}

TEST(ControllersListener, AfterStoppingNothingAnswersAndNoClientIsAdded) {
  Started started(ServerOptions{});
  ASSERT_TRUE(started.server) << started.server.error();
  ControllerServer& server = **started.server;
  const std::uint16_t port = port_of(server.bound.front());
  server.stop_listening();
  EXPECT_FALSE(server.bound.empty());  // the next listen takes the same port
  EXPECT_FALSE(port_answers(port));
  RawPeer peer(port);
  EXPECT_FALSE(peer.connected());
  EXPECT_TRUE(server.clients().empty());
  // Neither the check nor the peer above reached an accept thread, so the count is still zero.
  EXPECT_EQ(server.stats().accepted, 0u);
  ASSERT_TRUE(server.listen_now(false));
  EXPECT_TRUE(port_answers(port));
}

TEST(ControllersBonjour, WithoutTheDaemonARegistrationFailsWithItsError) {
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/corvelin-test-bus", 1);
  // The bus address names a socket that doesn't exist, so the daemon can't be reached. The
  // variable is cleared before the assertions, since a failing ASSERT returns at once and would
  // leave it set for later tests.
  const auto registered = bonjour::avahi_advertiser()->register_service(bonjour::kServiceType, 9876, false);
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  ASSERT_FALSE(registered);
  EXPECT_TRUE(registered.error().starts_with("Bonjour didn't take the registration (error -")) << registered.error();
  // The length 9 is given because the type contains a NUL: built from the bare literal, the view
  // would end after "_a".
  EXPECT_FALSE(bonjour::avahi_advertiser()->register_service(std::string_view("_a\0b._tcp", 9), 1, false));
}

}  // namespace listener_test
}  // namespace corvelin::app::controllers::server
