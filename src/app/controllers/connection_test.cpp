// Remotes on real loopback connections to a running server: what each kind of peer is let do, how its frames are
// answered, and how its connection ends.

#include "app/controllers/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/testing/trickling_heads.h"
#include "app/controllers/controller_server.h"
#include "app/controllers/testing/flood_openers.h"
#include "app/controllers/testing/raw_peer.h"
#include "app/controllers/testing/remotes.h"

namespace corvelin::app::controllers::server {
namespace connection_test {

using namespace std::chrono_literals;
using testing::eventually;
using testing::HandClock;
using testing::RawPeer;
using testing::Remotes;
using testing::Sends;
using testing::SilentOpeners;
using testing_support::TricklingHeads;

const wire::ScriptData kScript{"s-1", "Intro", {"One"}, 3};

struct Running {
  HandClock hand;
  std::unique_ptr<ControllerServer> server;
  std::uint16_t port = 0;

  explicit Running(ServerOptions options = {}) {
    auto started = ControllerServer::start(std::move(options), hand.clock());
    EXPECT_TRUE(started) << (started ? "" : started.error());
    if (!started) return;
    server = std::move(*started);
    port = ntohs(reinterpret_cast<const sockaddr_in*>(&server->bound.front().storage)->sin_port);
    server->set_state(wire::StateData{});
    server->set_script(kScript);
  }

  std::vector<std::string> events() { return Remotes::words_of(server->events); }
  std::size_t clients() const { return server->clients().size(); }
};

// A network peer, as a loopback peer is treated once loopback peers must authenticate.
ServerOptions network(std::string token = "secret") {
  ServerOptions options;
  options.token = std::move(token);
  options.allow_lan = true;
  options.loopback_needs_auth = true;
  return options;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

SocketAddress address_of(const char* text) {
  SocketAddress address;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
  if (::inet_pton(AF_INET, text, &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    address.length = sizeof *v4;
  } else {
    EXPECT_EQ(::inet_pton(AF_INET6, text, &v6->sin6_addr), 1) << text;
    v6->sin6_family = AF_INET6;
    address.length = sizeof *v6;
  }
  return address;
}

TEST(ControllerConnection, APeerIsLocalOnlyOnTheLoopbackAndCountedUnderItsIpv4Address) {
  struct Case {
    const char* address;
    bool local;
    const char* host;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", true, "127.0.0.1"},
      {"127.8.9.10", true, "127.8.9.10"},
      {"::1", true, "::1"},
      {"::ffff:127.0.0.1", true, "127.0.0.1"},
      {"::ffff:192.168.1.20", false, "192.168.1.20"},
      {"192.168.1.20", false, "192.168.1.20"},
      {"fe80::1", false, "fe80::1"},
      {"128.0.0.1", false, "128.0.0.1"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.address);
    const SocketAddress address = address_of(each.address);
    EXPECT_EQ(is_local(address, false), each.local);
    EXPECT_FALSE(is_local(address, true));
    EXPECT_EQ(host_of(address), each.host);
  }
}

// Connections not yet admitted have pools of their own and take a place among the admitted only as they are
// admitted: from the network a few from one address and a few more in all, refused beyond that; from this
// computer the oldest handshake is cut for a newcomer, so the pool never refuses one.
TEST(ControllerConnection, ConnectionsNotYetAdmittedHavePoolsOfTheirOwn) {
  const auto caps = std::make_shared<ConnectionCaps>();
  const auto network_peer = [](int n) { return address_of(fmt::format("10.0.0.{}", n).c_str()); };
  std::vector<ConnectionSlot> proving;
  for (std::size_t i = 0; i < kMostProving; ++i) {
    std::optional<ConnectionSlot> slot =
        caps->enter(network_peer(static_cast<int>(i / kMostWaitingPerAddress)), false, -1);
    ASSERT_TRUE(slot) << i;
    proving.push_back(std::move(*slot));
  }
  EXPECT_FALSE(caps->enter(network_peer(0), false, -1)) << "one address's share is taken";
  EXPECT_FALSE(caps->enter(network_peer(99), false, -1)) << "the pool is full";

  // Local handshakes on socket pairs, whose other ends tell when the server's end was cut.
  struct Pair {
    FileDescriptor server{-1};
    FileDescriptor peer{-1};
    bool cut() const {
      char byte = 0;
      return ::recv(peer.get(), &byte, 1, MSG_DONTWAIT) == 0;
    }
  };
  const auto pair = [] {
    int ends[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    return Pair{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
  };
  std::vector<Pair> pairs;
  std::vector<ConnectionSlot> local;
  for (std::size_t i = 0; i < kMostLocalHandshakes + 1; ++i) {
    pairs.push_back(pair());
    std::optional<ConnectionSlot> slot = caps->enter(address_of("127.0.0.1"), true, pairs.back().server.get());
    ASSERT_TRUE(slot) << i;
    local.push_back(std::move(*slot));
  }
  EXPECT_TRUE(pairs[0].cut()) << "the oldest handshake made room";
  EXPECT_FALSE(pairs[1].cut());
  EXPECT_FALSE(pairs.back().cut());
  EXPECT_EQ(caps->handshaking(), kMostLocalHandshakes);
  EXPECT_EQ(caps->connections(), kMostProving + kMostLocalHandshakes) << "none of them is admitted";
  EXPECT_FALSE(local[0].admitted()) << "a handshake cut holds no place";

  // Admitted ones move into the places of the admitted, as long as one is free, and leave their pools.
  for (std::size_t i = 1; i <= kMostConnections; ++i) ASSERT_TRUE(local[i].admitted()) << i;
  EXPECT_TRUE(local[1].admitted()) << "admitting twice changes nothing";
  EXPECT_EQ(caps->handshaking(), kMostLocalHandshakes - kMostConnections);
  EXPECT_FALSE(local[kMostConnections + 1].admitted());
  EXPECT_FALSE(proving.front().admitted());
  EXPECT_EQ(caps->proving(), kMostProving);
  local[1] = ConnectionSlot();
  EXPECT_TRUE(proving.front().admitted());
  EXPECT_EQ(caps->proving(), kMostProving - 1);
  EXPECT_TRUE(caps->enter(network_peer(0), false, -1)) << "its address has a place again";
  EXPECT_FALSE(local[kMostConnections + 1].admitted());
  proving.clear();
  local.clear();
  EXPECT_EQ(caps->connections(), 0u);
}

// A newcomer to a full pool of local handshakes cuts the oldest that has sent nothing (bytes waiting unread count
// as sent); when every one has sent some, the oldest of those that have sent the fewest bytes.
TEST(ControllerConnection, ANewcomerCutsAHandshakeThatHasSentNothingFirst) {
  const auto caps = std::make_shared<ConnectionCaps>();
  struct Local {
    FileDescriptor server{-1};
    FileDescriptor peer{-1};
    ConnectionSlot slot;
    bool cut() const {
      char byte = 0;
      return ::recv(peer.get(), &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
    }
  };
  std::vector<Local> pool(kMostLocalHandshakes + 3);
  const auto enter = [&](Local& local) {
    int ends[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    local.server = FileDescriptor(ends[0]);
    local.peer = FileDescriptor(ends[1]);
    std::optional<ConnectionSlot> slot = caps->enter(address_of("127.0.0.1"), true, local.server.get());
    ASSERT_TRUE(slot);
    local.slot = std::move(*slot);
  };
  for (std::size_t i = 0; i < kMostLocalHandshakes; ++i) enter(pool[i]);
  pool[0].slot.heard();                                            // read by its reader
  ASSERT_EQ(::send(pool[1].peer.get(), "G", 1, MSG_NOSIGNAL), 1);  // come, not read yet
  enter(pool[kMostLocalHandshakes]);
  EXPECT_FALSE(pool[0].cut());
  EXPECT_FALSE(pool[1].cut());
  EXPECT_TRUE(pool[2].cut()) << "the oldest that sent nothing";

  for (std::size_t i = 3; i <= kMostLocalHandshakes; ++i) pool[i].slot.heard();
  pool[0].slot.heard();  // heard again: now the oldest of those with one byte is the one whose byte was waiting
  enter(pool[kMostLocalHandshakes + 1]);
  EXPECT_TRUE(pool[1].cut());
  EXPECT_FALSE(pool[0].cut());
  pool[kMostLocalHandshakes + 1].slot.heard();
  enter(pool[kMostLocalHandshakes + 2]);
  EXPECT_TRUE(pool[3].cut()) << "every one heard: the oldest of those that sent the fewest";
  EXPECT_EQ(caps->handshaking(), kMostLocalHandshakes);
}

// The newest handshakes have had no time to send: a newcomer cuts the oldest of those that sent the fewest bytes
// among the others, even where the newest have sent nothing and every older one has sent a byte.
TEST(ControllerConnection, ANewcomerNeverCutsTheNewestHandshakes) {
  const auto caps = std::make_shared<ConnectionCaps>();
  std::vector<std::pair<FileDescriptor, FileDescriptor>> ends;  // the server's end, the peer's
  std::vector<ConnectionSlot> slots;
  const auto enter = [&] {
    int pair[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ends.emplace_back(FileDescriptor(pair[0]), FileDescriptor(pair[1]));
    std::optional<ConnectionSlot> slot = caps->enter(address_of("127.0.0.1"), true, pair[0]);
    ASSERT_TRUE(slot);
    slots.push_back(std::move(*slot));
  };
  const auto cut = [&](std::size_t i) {
    char byte = 0;
    return ::recv(ends[i].second.get(), &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
  };
  for (std::size_t i = 0; i < kMostLocalHandshakes; ++i) {
    enter();
    if (i < kMostLocalHandshakes - kNewestKept) slots[i].heard(i == 1 ? 1 : 2);
  }
  enter();
  for (std::size_t i = kMostLocalHandshakes - kNewestKept; i < kMostLocalHandshakes; ++i)
    EXPECT_FALSE(cut(i)) << i << " is among the newest";
  EXPECT_TRUE(cut(1)) << "the one that sent the fewest bytes of the others";
  EXPECT_FALSE(cut(0));
  EXPECT_EQ(caps->handshaking(), kMostLocalHandshakes);
}

TEST(ControllerConnection, ALocalPeerIsAdmittedAtOnceToldTheStateAndNeverTimedOut) {
  Running running;
  RawPeer peer(running.port);
  EXPECT_TRUE(contains(peer.handshake(), "HTTP/1.1 101 Switching Protocols"));
  EXPECT_TRUE(contains(peer.next_text(), R"("type":"state")"));
  EXPECT_TRUE(contains(peer.next_text(), R"("type":"script_loaded")"));

  running.hand.advance(60);
  std::this_thread::sleep_for(600ms);  // more than a pass, so the reader has looked at the clock again
  peer.send_frame(ws::opcode::kPing, "still there?");
  const auto pong = peer.next_frame();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->opcode, ws::opcode::kPong);
  EXPECT_EQ(pong->payload, "still there?");
  ASSERT_EQ(running.clients(), 1u);
  EXPECT_TRUE(running.server->clients()[0].local);
  EXPECT_EQ(running.events(), (std::vector<std::string>{"Joined 1"}));
}

TEST(ControllerConnection, AnswersEachEndingFrameWithItsCloseCode) {
  struct Case {
    const char* what;
    std::string bytes;
    std::uint16_t answer;
  };
  const std::vector<Case> cases = {
      {"a close without a status", ws::frame_bytes(true, ws::opcode::kClose, "", testing::kPeerMask), 1000},
      {"a close going away", ws::frame_bytes(true, ws::opcode::kClose, ws::close_payload(1001, ""), testing::kPeerMask),
       1001},
      {"a close of one byte", ws::frame_bytes(true, ws::opcode::kClose, "x", testing::kPeerMask), 1002},
      {"a close with a code no peer may send",
       ws::frame_bytes(true, ws::opcode::kClose, ws::close_payload(999, ""), testing::kPeerMask), 1002},
      {"an unmasked frame", ws::frame_bytes(true, ws::opcode::kText, R"({"command":"reset"})"), 1002},
  };
  Running running;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    RawPeer peer(running.port);
    peer.handshake();
    peer.send(each.bytes);
    EXPECT_EQ(peer.close_code(), each.answer);
    EXPECT_TRUE(peer.hung_up());
  }
  EXPECT_TRUE(eventually([&] { return running.clients() == 0; }));
  EXPECT_EQ(running.server->stats().commands, 0u);
}

TEST(ControllerConnection, CommandsOfAnAdmittedPeerBecomeEventsAndUndecodableOnesAreIgnored) {
  Running running;
  RawPeer peer(running.port);
  peer.handshake();
  peer.next_text();
  peer.send_text("{not json");
  peer.send_text(R"({"type":"annotation_delta","sessionID":"not a uuid"})");
  peer.send_text(R"({"command":"speed_up","amount":2})");
  ASSERT_TRUE(eventually([&] { return running.server->stats().commands == 1; }));
  EXPECT_EQ(running.server->stats().last_command, "speed_up");
  EXPECT_EQ(running.events(), (std::vector<std::string>{"Joined 1", "Command speed_up"}));
  EXPECT_EQ(running.clients(), 1u);
}

TEST(ControllerConnection, ANetworkPeerIsAdmittedByTokenOrCodeAndRefusedOtherwise) {
  Running running(network());
  {
    // An annotation message before admission is read as an auth request, and ignored.
    RawPeer peer(running.port);
    peer.handshake();
    peer.send_text(R"({"type":"annotation_snapshot","command":"annotation_snapshot"})");
    peer.send_text(R"({"command":"auth","token":"secret"})");
    EXPECT_TRUE(contains(peer.next_text(), R"("type":"state")"));
  }
  {
    RawPeer peer(running.port);
    peer.handshake();
    peer.send_text(R"({"command":"auth","token":"guess"})");
    EXPECT_TRUE(contains(peer.next_text(), R"("type":"auth_failed")"));
    EXPECT_EQ(peer.close_code(), 1008);
    EXPECT_TRUE(peer.hung_up());
  }
  {
    const std::string code = running.server->regenerate_pairing_code();
    RawPeer peer(running.port);
    peer.handshake();
    peer.send_text(R"({"command":"pair","code":")" + code + R"("})");
    const std::string paired = peer.next_text();
    EXPECT_TRUE(contains(paired, R"("type":"paired")"));
    EXPECT_TRUE(contains(paired, "secret"));
    EXPECT_TRUE(contains(peer.next_text(), R"("type":"state")"));
  }
  const Stats stats = running.server->stats();
  EXPECT_EQ(stats.admitted, 2u);
  EXPECT_EQ(stats.rejected, 1u);
  EXPECT_EQ(stats.paired, 1u);
  EXPECT_EQ(stats.last_refusal, "bad_token");
}

TEST(ControllerConnection, ANetworkPeerIsCutSilentlyWithoutAuthOrWhileTheNetworkIsOff) {
  {
    Running running(network());
    RawPeer peer(running.port);
    peer.handshake();
    ASSERT_TRUE(eventually([&] { return running.clients() == 1; }));
    running.hand.advance(5.5);
    EXPECT_TRUE(peer.hung_up());
    EXPECT_FALSE(peer.next_frame());
    EXPECT_EQ(running.server->stats().rejected, 1u);
    EXPECT_EQ(running.server->stats().last_refusal, "no auth inside 5 s");
  }
  {
    ServerOptions off = network();
    off.allow_lan = false;
    Running running(off);
    RawPeer peer(running.port);
    EXPECT_TRUE(contains(peer.handshake(), "101"));
    EXPECT_TRUE(peer.hung_up());
    EXPECT_EQ(running.server->stats().last_refusal, "remotes_disabled (cut at accept)");
    EXPECT_EQ(running.clients(), 0u);
  }
}

TEST(ControllerConnection, AWebPageIsRefusedWithANote) {
  Running running;
  RawPeer peer(running.port);
  EXPECT_TRUE(contains(peer.handshake("Origin: https://pages.example\r\n"), "HTTP/1.1 403 Forbidden"));
  EXPECT_TRUE(peer.hung_up());
  ASSERT_TRUE(eventually([&] { return running.server->stats().rejected == 1; }));
  EXPECT_EQ(running.server->stats().last_refusal, "origin https://pages.example");
  EXPECT_EQ(running.events(), (std::vector<std::string>{"Note A web page (https://pages.example) was refused."}));
}

TEST(ControllerConnection, AMessageOverTheLimitBeforeAdmissionIsRefusedAndReadAfterIt) {
  Running running(network());
  const std::string big = R"({"command":"add_marker","name":")" + std::string(65'537, 'm') + R"("})";
  {
    RawPeer waiting(running.port);
    waiting.handshake();
    waiting.send_text(big);
    const auto close = waiting.next_frame();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->opcode, ws::opcode::kClose);
    EXPECT_EQ(close->payload, ws::close_payload(1009, "too big"));
  }
  RawPeer admitted(running.port);
  admitted.handshake();
  admitted.send_text(R"({"command":"auth","token":"secret"})");
  admitted.next_text();
  admitted.send_text(big);
  EXPECT_TRUE(eventually([&] { return running.server->stats().last_command == "add_marker"; }));
}

TEST(ControllerDeadlines, AHeadThatNeverEndsIsCutAtTheHandshakeDeadline) {
  Running running;
  RawPeer peer(running.port);
  peer.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(peer.hung_up(8));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 4s);
  EXPECT_EQ(running.clients(), 0u);
}

TEST(ControllerDeadlines, APeerThatStopsReadingIsForgottenAfterTheWriteTimeOut) {
  Running running;
  RawPeer peer(running.port, 4096);
  peer.handshake();
  ASSERT_TRUE(eventually([&] { return running.clients() == 1; }));
  const std::uint64_t id = running.server->clients()[0].id;
  // More than both sockets' buffers hold, in fewer messages than the queue's room.
  for (int i = 0; i < 24; ++i) running.server->shared->send(id, {Outgoing::Text{std::string(1 << 20, 'x')}});
  const auto started = std::chrono::steady_clock::now();
  while (running.clients() != 0 && std::chrono::steady_clock::now() - started < 15s) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(running.clients(), 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 9s);
  EXPECT_EQ(running.events(), (std::vector<std::string>{"Joined 1", "Left 1"}));
}

TEST(ControllerConnection, ConnectionsOverACapAreTurnedAwayAndLetInOnceAPlaceIsFree) {
  {
    SCOPED_TRACE("waiting from one network address: closed right after accept");
    Running running(network());
    std::vector<std::unique_ptr<RawPeer>> held;
    for (std::size_t i = 0; i < kMostWaitingPerAddress; ++i) held.push_back(std::make_unique<RawPeer>(running.port));
    ASSERT_TRUE(eventually([&] { return running.server->stats().accepted == kMostWaitingPerAddress; }));
    RawPeer over(running.port);
    EXPECT_TRUE(over.hung_up(2));
    EXPECT_EQ(running.server->stats().last_refusal, "too many connections");
    held.pop_back();
    ASSERT_TRUE(eventually([&] { return running.server->shared->caps->connections() < kMostWaitingPerAddress; }));
    RawPeer next(running.port);
    EXPECT_TRUE(contains(next.handshake(), "101"));
  }
  {
    SCOPED_TRACE("admitted: a local peer is refused once its head is in");
    Running running;
    std::vector<std::unique_ptr<RawPeer>> held;
    for (std::size_t i = 0; i < kMostConnections; ++i) {
      held.push_back(std::make_unique<RawPeer>(running.port));
      held.back()->handshake();
      ASSERT_TRUE(contains(held.back()->next_text(), R"("type":"state")")) << i;
    }
    RawPeer over(running.port);
    EXPECT_TRUE(contains(over.handshake(), "HTTP/1.1 503 ")) << "refused as it is answered, never switched over";
    EXPECT_TRUE(over.hung_up(2));
    EXPECT_EQ(running.server->stats().last_refusal, "too many connections");
    held.pop_back();
    ASSERT_TRUE(eventually([&] { return running.server->shared->caps->connections() < kMostConnections; }));
    RawPeer next(running.port);
    next.handshake();
    EXPECT_TRUE(contains(next.next_text(), R"("type":"state")"));
  }
}

// Local processes that keep more handshakes unfinished than there are admitted places, each begun again as the
// server cuts it at its deadline, take only places of their own: a controller that finishes its handshake is
// let in every time, before and after they are renewed.
TEST(ControllerConnection, UnfinishedLocalHandshakesNeverKeepAControllerOut) {
  Running running;
  constexpr std::size_t kHeld = kMostConnections + 8;
  static_assert(kHeld < kMostLocalHandshakes, "no handshake of the test's own controller is cut to make room");
  TricklingHeads heads(running.port, kHeld, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n", 250ms);
  ASSERT_TRUE(eventually([&] { return running.server->shared->caps->handshaking() == kHeld; }));

  std::size_t tries = 0;
  std::size_t let_in = 0;
  const auto until = std::chrono::steady_clock::now() + 30s;
  while ((tries < 20 || heads.renewed() < kHeld) && std::chrono::steady_clock::now() < until) {
    RawPeer controller(running.port);
    ++tries;
    if (contains(controller.handshake(), "HTTP/1.1 101 ") && contains(controller.next_text(), R"("type":"state")"))
      ++let_in;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_GE(heads.renewed(), kHeld) << "the handshakes were cut at their deadline and begun again";
  EXPECT_EQ(let_in, tries);
  EXPECT_EQ(running.server->stats().admitted, tries);
}

// Beside a local process that opens hundreds of connections a second and sends nothing, a controller whose
// opening request takes longer to arrive than the flood takes to turn the local handshakes' pool over is let in
// every time: the silent connections are cut to make room, never one whose head is arriving.
TEST(ControllerConnection, ASilentFloodNeverCutsAControllerWhoseHeadIsArriving) {
  Running running;
  for (const int per_second : {300, 3000}) {
    SCOPED_TRACE(per_second);
    const SilentOpeners flood(running.port, per_second);
    ASSERT_TRUE(eventually([&] { return running.server->shared->caps->handshaking() == kMostLocalHandshakes; }));
    for (int i = 0; i < 3; ++i) {
      RawPeer controller(running.port);
      // Seven lines 70 ms apart: 420 ms, where 300 silent openers a second make 64 newer connections in 213 ms.
      EXPECT_TRUE(contains(controller.slow_handshake(70ms), "HTTP/1.1 101 ")) << i;
      EXPECT_TRUE(contains(controller.next_text(), R"("type":"state")")) << i;
    }
  }
}

// Beside a local process that opens connections at hundreds or thousands a second and sends one byte on each (or a
// byte a second), a controller whose head arrives slowly, in lines over 250 ms or in four pieces 80 ms apart, is
// let in every time: the flood's connections have sent less of a head than it has.
TEST(ControllerConnection, AOneByteFloodNeverKeepsOutAControllerWhoseHeadIsArriving) {
  Running running;
  struct Flood {
    int per_second;
    Sends sends;
  };
  const Flood floods[] = {{300, Sends::one_byte}, {1000, Sends::one_byte},       {3000, Sends::one_byte},
                          {1000, Sends::nothing}, {300, Sends::a_byte_a_second}, {3000, Sends::a_byte_a_second}};
  for (const Flood& flood : floods) {
    SCOPED_TRACE(fmt::format("{} a second, sending {}", flood.per_second, static_cast<int>(flood.sends)));
    const SilentOpeners openers(running.port, flood.per_second, flood.sends);
    ASSERT_TRUE(eventually([&] { return running.server->shared->caps->handshaking() == kMostLocalHandshakes; }));
    // Past the first second, so the flood that sends a byte a second has sent its second bytes.
    if (flood.sends == Sends::a_byte_a_second) std::this_thread::sleep_for(1100ms);
    for (int i = 0; i < 2; ++i) {
      {
        RawPeer controller(running.port);
        // Seven lines 42 ms apart: 252 ms.
        const std::string head = controller.slow_handshake(42ms);
        EXPECT_TRUE(contains(head, "HTTP/1.1 101 ")) << "in lines, try " << i << ": " << head << controller.ended();
        EXPECT_TRUE(contains(controller.next_text(), R"("type":"state")")) << "in lines, try " << i;
      }
      RawPeer controller(running.port);
      const std::string head = controller.pieced_handshake(4, 80ms);
      EXPECT_TRUE(contains(head, "HTTP/1.1 101 ")) << "in pieces, try " << i << ": " << head << controller.ended();
      EXPECT_TRUE(contains(controller.next_text(), R"("type":"state")")) << "in pieces, try " << i;
    }
  }
}

// A thousand local connections opened at once, each sending its whole head: as many as there are places join and
// hear the state, and every other one is refused or cut at once (503, or closed), never switched over and left
// silent; with the places held a newcomer is refused at once too, and once they are free one gets in.
TEST(ControllerConnection, ConnectionsThatFindNoPlaceAreRefusedAtOnceNeverLeftSilent) {
  Running running;
  constexpr std::size_t kAtOnce = 1000;
  std::vector<std::unique_ptr<RawPeer>> peers;
  for (std::size_t i = 0; i < kAtOnce; ++i) peers.push_back(std::make_unique<RawPeer>(running.port));
  for (const auto& peer : peers) peer->send(testing::upgrade_request());
  ASSERT_TRUE(eventually([&] { return running.server->stats().accepted >= kAtOnce; }));
  // Every connection not admitted has been let go.
  ASSERT_TRUE(eventually([&] { return running.server->shared->caps->connections() <= kMostConnections; }));

  std::size_t joined = 0;
  std::size_t refused = 0;
  std::size_t silent = 0;
  std::vector<std::unique_ptr<RawPeer>> held;
  for (auto& peer : peers) {
    timeval brief{0, 200'000};
    ::setsockopt(peer->descriptor(), SOL_SOCKET, SO_RCVTIMEO, &brief, sizeof brief);
    const std::string head = peer->handshake_answer();
    if (contains(head, "HTTP/1.1 101 ")) {
      if (contains(peer->next_text(), R"("type":"state")")) {
        ++joined;
        held.push_back(std::move(peer));
      } else {
        ++silent;
      }
    } else if (contains(head, "HTTP/1.1 503 ") || peer->ended()) {
      ++refused;
    } else {
      ++silent;
    }
  }
  EXPECT_EQ(silent, 0u);
  EXPECT_GE(joined, 1u);
  EXPECT_LE(joined, kMostConnections);
  EXPECT_EQ(joined + refused, kAtOnce);

  while (held.size() < kMostConnections) {
    held.push_back(std::make_unique<RawPeer>(running.port));
    held.back()->handshake();
    ASSERT_TRUE(contains(held.back()->next_text(), R"("type":"state")")) << held.size();
  }
  RawPeer over(running.port);
  EXPECT_TRUE(contains(over.handshake(), "HTTP/1.1 503 "));
  EXPECT_TRUE(over.hung_up(2));
  EXPECT_EQ(running.server->stats().last_refusal, "too many connections");
  held.clear();
  ASSERT_TRUE(eventually([&] { return running.server->shared->caps->connections() == 0; }));
  RawPeer next(running.port);
  next.handshake();
  EXPECT_TRUE(contains(next.next_text(), R"("type":"state")"));
}

}  // namespace connection_test
}  // namespace corvelin::app::controllers::server
