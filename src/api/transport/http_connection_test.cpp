/*
 * Drives one end of a local socket pair as the server's connection while the test plays the client
 * on the other. Replies are compared byte for byte, and read_request is fed whole, split, stalled
 * and cut-off requests to see what it returns and what it writes back. Reading the peer's end to
 * its close works only once the connection has shut its sending side or been destroyed, so each
 * test arranges that first.
 */
#include "api/transport/http_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "api/transport/request_reader.h"
#include "core/json/json_value.h"

namespace corvelin::http {
namespace {

// A connected pair: the connection under test and the peer's end.
struct Pair {
  Pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    // The connection owns this descriptor from here on, so the destructor closes only the peer's
    // end.
    connection.emplace(fds[0]);
    peer = fds[1];
  }
  ~Pair() {
    if (peer >= 0) ::close(peer);
  }
  std::string read_all() {
    // Blocks until the other side stops sending, so a connection still open for writing would hang
    // the test.
    std::string out;
    char chunk[4096];
    for (ssize_t got; (got = ::read(peer, chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<std::size_t>(got));
    return out;
  }
  void write(std::string_view bytes) { ASSERT_EQ(::write(peer, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  std::optional<HTTPConnection> connection;
  int peer = -1;
};

TEST(HttpConnection, ReplyBytes) {
  {
    Pair pair;
    // 418 has no phrase of its own and shows the "Status" fallback.
    pair.connection->send(418, "text/plain", "tea");
    EXPECT_EQ(pair.read_all(),
              "HTTP/1.1 418 Status\r\nContent-Type: text/plain\r\nContent-Length: 3\r\nCache-Control: no-store\r\n"
              "Connection: close\r\n\r\ntea");
  }
  {
    Pair pair;
    pair.connection->send_error(ServiceError::create(ServiceErrorCode::overlap, "No room."));
    // The 49 is the byte count of the JSON body. An error without a revision is written without
    // that key.
    EXPECT_EQ(pair.read_all(),
              "HTTP/1.1 409 Conflict\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 49\r\n"
              "Cache-Control: no-store\r\nConnection: close\r\n\r\n{\"error\":{\"code\":\"overlap\",\"message\":\"No "
              "room.\"}}");
  }
  {
    Pair pair;
    // Infinity has no JSON number, so send_json writes the string "inf" as the whole body.
    pair.connection->send_json(JSONValue(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(pair.read_all().ends_with("\r\n\r\n\"inf\""));
  }
  // The last row is a code outside the known set, which falls to 500 just as "internalError" does.
  const std::pair<const char*, std::uint16_t> statuses[] = {
      {"badRequest", 400},    {"notFound", 404},      {"invalid", 400},        {"overlap", 409},
      {"locked", 409},        {"staleRevision", 409}, {"notImplemented", 501}, {"unavailable", 503},
      {"interrupted", 503},   {"nothingToUndo", 409}, {"nothingToRedo", 409},  {"unauthorized", 401},
      {"internalError", 500}, {"somethingElse", 500},
  };
  for (const auto& [code, status] : statuses) EXPECT_EQ(status_for(code), status) << code;
}

TEST(HttpConnection, ReadsARequestArrivingInPieces) {
  Pair pair;
  // One byte per write means that neither the head's end nor the body can be counted on to come in
  // one read; read_request has to gather both. Writing from a second thread lets the read start
  // before the request is complete.
  std::thread writer([&] {
    const std::string whole = "POST /v1/apply HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello";
    for (const char c : whole) pair.write(std::string_view(&c, 1));
  });
  const auto request = read_request(*pair.connection);
  writer.join();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->body, "hello");
}

TEST(HttpConnection, RefusalsAreSentAndSilenceIsDropped) {
  {
    Pair pair;
    pair.write("POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n");
    // read_request writes the 400 itself and returns nothing, leaving the caller with no reply to
    // send.
    EXPECT_FALSE(read_request(*pair.connection).has_value());
    const std::string reply = pair.read_all();
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 400 Bad Request\r\n")) << reply;
    EXPECT_TRUE(reply.ends_with(R"({"error":{"code":"badRequest","message":"Bad Content-Length."}})")) << reply;
  }
  {
    Pair pair;
    pair.write("GET / HTT");
    EXPECT_FALSE(read_request(*pair.connection, {}, 0.05).has_value());  // stalled: dropped, nothing written
    ::shutdown(pair.peer, SHUT_WR);
    // Nothing has shut the sending side here, so the socket must be closed for read_all to see an
    // end. The peer shut only its own direction above and can still read.
    pair.connection.reset();
    EXPECT_EQ(pair.read_all(), "");
  }
  {
    Pair pair;
    pair.write("GET / HTTP/1.1\r\n");
    ::shutdown(pair.peer, SHUT_WR);
    // The stream ends before the blank line that closes the head, so there is no request to
    // return.
    EXPECT_FALSE(read_request(*pair.connection).has_value());
  }
}

TEST(HttpConnection, TheGateRefusesBeforeTheBodyArrives) {
  Pair pair;
  int gate_calls = 0;
  const HeadGate gate = [&](const HTTPRequest& head) -> std::optional<GateRefusal> {
    ++gate_calls;
    // The request below spells the header "Authorization"; the lookup in lower case finds it
    // because header names are stored that way. An empty result lets the request pass.
    if (head.headers.contains("authorization")) return std::nullopt;
    return GateRefusal{ServiceError::create(ServiceErrorCode::unauthorized, "Missing token."), std::nullopt};
  };
  // The head announces a body that never comes: the refusal must not wait for it.
  pair.write("POST / HTTP/1.1\r\nContent-Length: 1000\r\n\r\n");
  // Waiting for the 1000 bytes would run into the 5 second limit, and the reply would not be the
  // gate's 401.
  EXPECT_FALSE(read_request(*pair.connection, gate, 5).has_value());
  EXPECT_EQ(gate_calls, 1);
  EXPECT_TRUE(pair.read_all().starts_with("HTTP/1.1 401 Unauthorized\r\n"));

  Pair allowed;
  allowed.write("POST / HTTP/1.1\r\nAuthorization: Bearer t\r\nContent-Length: 2\r\n\r\nok");
  const auto request = read_request(*allowed.connection, gate);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->body, "ok");
  // One more call than before: the gate runs once per request, on the head, and not again when the
  // body is read.
  EXPECT_EQ(gate_calls, 2);
}

TEST(PeerHungUp, OnlyOnceThePeerHasClosedItsSide) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  EXPECT_FALSE(peer_hung_up(ends[0]));
  ASSERT_EQ(::send(ends[1], "x", 1, MSG_NOSIGNAL), 1);
  EXPECT_FALSE(peer_hung_up(ends[0]));  // something to read is no hang-up
  ::shutdown(ends[1], SHUT_WR);
  // A half-close is enough: the peer can still receive, but will send no more. The byte sent
  // earlier is still unread and doesn't hide it.
  EXPECT_TRUE(peer_hung_up(ends[0]));
  ::close(ends[1]);
  EXPECT_TRUE(peer_hung_up(ends[0]));
  ::close(ends[0]);
}

}  // namespace
}  // namespace corvelin::http
