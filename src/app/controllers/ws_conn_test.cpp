/*
 * Runs the connection against a real pair of connected sockets, with the test playing the client
 * on the raw end. The handshake tests queue a request, let the server side answer, and compare the
 * exact bytes that came back together with the returned error. The frame tests read through an
 * Assembler, which takes its frames from the connection and joins fragments into messages. Short
 * deadlines and read time-outs bound the waits for input.
 */
#include "app/controllers/ws_conn.h"

#include <sys/socket.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "api/transport/http_connection.h"
#include "app/controllers/ws_message.h"

namespace corvelin::app::controllers::ws {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// An arbitrary mask key. The server side reads with masked = true, so each frame sent by a test
// has to carry one.
constexpr std::array<std::uint8_t, 4> kClientKey = {9, 8, 7, 6};

// The tests unpack this as [server, client], so the order of the fields matters. Each side owns
// its own descriptor.
struct SocketPair {
  Conn server;
  FileDescriptor client;
};

SocketPair socket_pair() {
  int fds[2];
  // A stream pair behaves like a TCP connection here: bytes keep their order but not the
  // boundaries between writes.
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  return {Conn(FileDescriptor(fds[0])), FileDescriptor(fds[1])};
}

void send_bytes(const FileDescriptor& to, std::string_view bytes) { ASSERT_TRUE(send_all(to.get(), bytes)); }

// Everything the other side has written so far.
std::string written_to(const FileDescriptor& client) {
  std::string out;
  char chunk[4096];
  while (true) {
    // Doesn't wait: the server's end is still open, so a blocking read would hang once the answer
    // had been drained.
    const ssize_t got = ::recv(client.get(), chunk, sizeof chunk, MSG_DONTWAIT);
    // Ends on an empty queue, a closed peer or an error alike, so a missing answer shows up as an
    // empty string.
    if (got <= 0) return out;
    out.append(chunk, static_cast<std::size_t>(got));
  }
}

// A good request with `extra` placed before the closing empty line, so each extra header must
// bring its own line end. The request line "GET / HTTP/1.1" is 14 characters long, which is why
// substr(14) lets a case put another one in its place.
std::string upgrade(std::string_view extra = "") {
  return "GET / HTTP/1.1\r\nHost: localhost:9876\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
         std::string(extra) + "\r\n";
}

Deadline soon(std::chrono::milliseconds from_now = 2000ms) { return std::chrono::steady_clock::now() + from_now; }

TEST(WsHandshake, AnswersEachRequestWithItsExactText) {
  // The key in upgrade() and this accept value are the sample pair of RFC 6455, so the digest is
  // checked against a known answer.
  const std::string kSwitching =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
  const std::string kUpgradeRequired =
      "HTTP/1.1 426 Upgrade Required\r\nSec-WebSocket-Version: 13\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  const std::string kBad = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  const std::string kForbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  const std::string kUnavailable = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  struct Case {
    std::string request;
    std::string answer;
    std::optional<HandshakeError> error;
    // Cases that set it to false and still expect 400 or 403 show that the earlier checks win over
    // a lack of room.
    bool room = true;  // what the server says when a good request asks for a place
  };
  const Case cases[] = {
      {upgrade(), kSwitching, std::nullopt},
      // No place for a good request: refused before it is switched over; a bad one keeps its own answer.
      {upgrade(), kUnavailable, HandshakeError{HandshakeError::Unavailable{}}, false},
      {"GET / HTTP/2.0\r\n\r\n", kBad, HandshakeError{HandshakeError::BadRequest{"not HTTP/1.1: GET / HTTP/2.0"}},
       false},
      {upgrade("Origin: null\r\n"), kForbidden, HandshakeError{HandshakeError::Forbidden{"null"}}, false},
      {upgrade("Origin: http://127.0.0.1:5173\r\n"), kSwitching, std::nullopt},
      {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 8\r\n"
       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
       kUpgradeRequired, HandshakeError{HandshakeError::WrongVersion{}}},
      {"GET / HTTP/2.0\r\n\r\n", kBad, HandshakeError{HandshakeError::BadRequest{"not HTTP/1.1: GET / HTTP/2.0"}}},
      // Only an HTTP/1.1 GET of the server's root is an upgrade.
      {"GET / HTTP/1.0" + upgrade().substr(14), kBad,
       HandshakeError{HandshakeError::BadRequest{"not HTTP/1.1: GET / HTTP/1.0"}}},
      {"GET /socket HTTP/1.1" + upgrade().substr(14), kBad,
       HandshakeError{HandshakeError::BadRequest{"not the server's path: GET /socket HTTP/1.1"}}},
      {"POST / HTTP/1.1" + upgrade().substr(14), kBad,
       HandshakeError{HandshakeError::BadRequest{"not a GET: POST / HTTP/1.1"}}},
      {upgrade("Origin: https://example.com\r\n"), kForbidden,
       HandshakeError{HandshakeError::Forbidden{"https://example.com"}}},
      {upgrade("Origin: null\r\n"), kForbidden, HandshakeError{HandshakeError::Forbidden{"null"}}},
      {upgrade("Origin: file://\r\n"), kForbidden, HandshakeError{HandshakeError::Forbidden{"file://"}}},
  };
  for (const Case& c : cases) {
    auto [server, client] = socket_pair();
    send_bytes(client, c.request);
    int asked = 0;
    // Counts the calls as well as answering, so the test can tell a question that was never asked
    // from one answered with yes.
    const auto request = server_handshake(server, soon(), {}, [&] {
      ++asked;
      return c.room;
    });
    EXPECT_EQ(written_to(client), c.answer) << c.request;
    // Only a request that passed parsing and the origin check gets as far as the question, and
    // then exactly once: 1 for the answers 101 and 503, 0 for 400, 403 and 426.
    EXPECT_EQ(asked, c.answer == kSwitching || c.answer == kUnavailable ? 1 : 0) << c.request;
    if (c.error)
      EXPECT_EQ(request.error(), *c.error) << c.request;
    else
      EXPECT_TRUE(request.has_value()) << c.request;
  }
}

// These errors come out of read_head, and server_handshake returns them before it reaches any
// write.
TEST(WsHandshake, AFailedReadOfTheHeadGetsNoAnswer) {
  struct Case {
    std::string name;
    std::string sent;
    bool hang_up;
    HandshakeError error;
  };
  const Case cases[] = {
      {"nothing before the deadline", "", false, {HandshakeError::TimedOut{}}},
      {"half a head before the deadline", "GET / HTTP/1.1\r\nUpgr", false, {HandshakeError::TimedOut{}}},
      {"16,385 bytes without an empty line",
       std::string(16'385, 'a'),
       false,
       {HandshakeError::BadRequest{"the request is too long"}}},
      {"a head that is not text", "GET /\xff HTTP/1.1\r\n\r\n", false, {HandshakeError::BadRequest{"not text"}}},
      {"a peer that hangs up", "GET / HTTP/1.1\r\n", true, {HandshakeError::Io{"closed"}}},
  };
  for (const Case& c : cases) {
    auto [server, client] = socket_pair();
    send_bytes(client, c.sent);
    // Closes only the client's sending direction. The server then reads an end of stream, while
    // the client can still receive and so prove that nothing was written.
    if (c.hang_up) ::shutdown(client.get(), SHUT_WR);
    // The two time-out cases wait out the whole 100 ms; the others fail as soon as their bytes or
    // the hang-up are read.
    EXPECT_EQ(server_handshake(server, soon(100ms)).error(), c.error) << c.name;
    EXPECT_EQ(written_to(client), "") << c.name;
  }
}

// The head is 16,566 bytes long: 153 from the plain request and 16,413 from the padding line. Two
// full reads leave 16,384 bytes without an end, and the third brings the remaining 182 with the
// empty line, which is looked for before the size is checked.
TEST(WsHandshake, AHeadLongerThanTheLimitIsTakenWhenItsEndCameInTheSameRead) {
  auto [server, client] = socket_pair();
  const std::string padding = "X-Padding: " + std::string(16'400, 'p') + "\r\n";
  send_bytes(client, upgrade(padding));
  EXPECT_TRUE(server_handshake(server, soon()).has_value());
}

TEST(WsConn, BytesBehindTheHeadAreTheFirstFrame) {
  auto [server, client] = socket_pair();
  // All three pieces are queued before the server reads, so one read brings the head and both
  // frames together.
  send_bytes(client, upgrade() + frame_bytes(true, opcode::kText, "first", kClientKey) +
                         frame_bytes(true, opcode::kText, "second", kClientKey));
  ASSERT_TRUE(server_handshake(server, soon()).has_value());
  Assembler assembler;
  EXPECT_EQ(assembler.next(server, true, 100), Message{Message::Text{"first"}});
  EXPECT_EQ(assembler.next(server, true, 100), Message{Message::Text{"second"}});
  // Both frames were cut off exactly; a wrong consumed count would leave bytes here or spoil the
  // second message.
  EXPECT_EQ(server.buffered(), "");
}

TEST(WsConn, ReadsFramesAsTheyArriveAndAnswersPingsBetweenFragments) {
  auto [server, client] = socket_pair();
  // Five seconds is only a backstop: if the expected bytes never come, the read fails instead of
  // hanging the test.
  http::set_socket_timeout(server.descriptor(), SO_RCVTIMEO, 5);
  // Written from a second thread so that sending and reading overlap. It borrows the raw
  // descriptor, so `client` has to stay open until the join.
  std::thread peer([fd = client.get()] {
    const std::string big(20'000, 'z');
    const std::string first = frame_bytes(false, opcode::kText, big, kClientKey);
    // A frame in small pieces, so it is read over many reads.
    for (std::size_t at = 0; at < first.size(); at += 1000)
      (void)send_all(fd, std::string_view(first).substr(at, 1000));
    (void)send_all(fd, frame_bytes(true, opcode::kPing, "are you there", kClientKey));
    (void)send_all(fd, frame_bytes(true, opcode::kContinuation, "!", kClientKey));
  });
  Assembler assembler;
  // The unfinished text arrives first, but the ping is handed out first: a control frame may come
  // between fragments and must not disturb them.
  EXPECT_EQ(assembler.next(server, true, 65'536), Message{Message::Ping{"are you there"}});
  EXPECT_TRUE(assembler.message_under_way());
  EXPECT_EQ(assembler.next(server, true, 65'536), Message{Message::Text{std::string(20'000, 'z') + "!"}});
  peer.join();
}

TEST(WsConn, RefusesAnOversizedFrameBeforeItsPayloadIsSent) {
  auto [server, client] = socket_pair();
  http::set_socket_timeout(server.descriptor(), SO_RCVTIMEO, 5);
  // The second byte is the mask bit with 127, so the next eight bytes hold the length. Not even
  // the mask key follows, so the refusal can rest only on these ten bytes.
  send_bytes(client, "\x81\xff\x00\x00\x00\x00\x00\x01\x00\x01"s);  // 65,537 bytes declared, none sent
  Assembler assembler;
  EXPECT_EQ(assembler.next(server, true, 65'536).error(), WsError{WsError::TooBig{}});
}

TEST(WsConn, ATimeOutOrAHangUpEndsTheRead) {
  auto [server, client] = socket_pair();
  http::set_socket_timeout(server.descriptor(), SO_RCVTIMEO, 0.05);
  Assembler assembler;
  // A first fragment without fin: the assembler keeps "par" and goes back to the socket, where the
  // 50 ms run out.
  send_bytes(client, frame_bytes(false, opcode::kText, "par", kClientKey));
  EXPECT_EQ(assembler.next(server, true, 100).error(), WsError{WsError::TimedOut{}});
  // A time-out only means nothing came: the message under way is still there.
  send_bytes(client, frame_bytes(true, opcode::kContinuation, "t", kClientKey));
  EXPECT_EQ(assembler.next(server, true, 100), Message{Message::Text{"part"}});
  // Replacing the descriptor closes the client's end, so the server's next read returns 0 bytes.
  client = FileDescriptor(-1);
  EXPECT_EQ(assembler.next(server, true, 100).error(), WsError{WsError::Io{"closed"}});
}

}  // namespace
}  // namespace corvelin::app::controllers::ws
