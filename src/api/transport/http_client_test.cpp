/*
 * Checks the client side of the engine API from pure text handling up to real loopback exchanges.
 * Reply bytes and event lines go straight into parse_reply and the parser, while the remaining
 * tests run EngineHTTPClient against a scripted server whose handler picks its answer by request
 * target or header. EchoRequest and its codecs give the templated call a small operation to carry
 * through encoding, posting and decoding. The handlers close the connection after answering, since
 * a reply is read until the server closes.
 */
#include "api/transport/http_client.h"

#include <thread>

#include <gtest/gtest.h>

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "media/io/net/http_head.h"
#include "media/io/testing/scripted_http_server.h"

namespace corvelin::http {

// A stand-in operation for `call`.
struct EchoRequest {
  // The operation's raw name becomes the path, so call posts this to "/v1/status" and meets the
  // handler branch that answers with revision 4.
  static constexpr ServiceOperation operation = ServiceOperation::status;
  struct Reply {
    std::int64_t revision = 0;
  };
  double level = 0;
};

}  // namespace corvelin::http

namespace corvelin {

// Specialisations belong in the namespace of the primary template and must come before call is
// instantiated with EchoRequest. One direction each is enough: request_body only writes the
// request and read_reply only reads the reply.
template <>
struct JsonCodec<http::EchoRequest> {
  static Json write(const http::EchoRequest& r) { return Json::from(ObjOut().put_json("level", Json(r.level))); }
};
template <>
struct JsonCodec<http::EchoRequest::Reply> {
  static Result<http::EchoRequest::Reply, DecodeError> read(const Json& j) {
    const Obj o = TRY(Obj::of(j));
    return http::EchoRequest::Reply{TRY(o.req<std::int64_t>("revision"))};
  }
};

namespace http {
namespace {

using Server = net::ScriptedHttpServer;

// Flattens either outcome into one string so that a table row can state it: a 409 with body 01234
// gives "409 [01234]", a failure its kind, then its message.
std::string failure_text(const Result<Reply, TransportFailure>& r) {
  if (r) return std::to_string(r->status) + " [" + r->body + "]";
  return (r.error().kind == TransportFailure::Kind::lost ? "lost: " : "unreachable: ") + r.error().message;
}

TEST(HttpClient, RepliesAsRead) {
  // Without a Content-Length the body runs to the end of the bytes. A length of 5 cuts ten bytes
  // to 01234, but with only three bytes present the exchange counts as lost. "+2" with spaces
  // around it reads as 2, while -5 is ignored and leaves the body whole. In the last row the head
  // ends at the first CRLF CRLF, not at the earlier LF CRLF, or the body would start with a line
  // break.
  const std::pair<std::string, const char*> cases[] = {
      {"", "lost: The network connection was lost."},
      {"garbage", "lost: The server returned a bad response."},
      {"HTTP/1.0 200 OK\r\n\r\nbody", "200 [body]"},
      {"HTTP 200 OK\r\n\r\n", "lost: The server returned a bad response."},
      {"http/1.1 200 OK\r\n\r\n", "lost: The server returned a bad response."},
      {"HTTP/1.1 abc\r\n\r\n", "lost: The server returned a bad response."},
      {"HTTP/1.1 409 Conflict\r\nContent-Length: 5\r\n\r\n0123456789", "409 [01234]"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n012", "lost: The network connection was lost."},
      {"HTTP/1.1 200 OK\r\ncontent-LENGTH:  +2 \r\n\r\n0123", "200 [01]"},
      {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n0123", "200 [0123]"},
      {"HTTP/1.1 200 OK\nX: y\n\r\n\r\nab", "200 [ab]"},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(failure_text(parse_reply(bytes)), expected) << bytes;
}

TEST(HttpClient, ServerSentEventLines) {
  // One parser takes the lines in turn, without their line ends. The message comes out at the data
  // line itself, so the blank line that follows gives nothing.
  SSEParser parser;
  EXPECT_EQ(parser.feed(": keep-alive"), std::nullopt);
  EXPECT_EQ(parser.feed("id: 4"), std::nullopt);
  EXPECT_EQ(parser.feed("retry: 2000"), std::nullopt);
  EXPECT_EQ(parser.feed("event: edit "), std::nullopt);
  EXPECT_EQ(parser.feed("data: {}"), (SSEMessage{"edit", "{}"}));
  // The name "edit" was used up by the message before, so this one falls back to "message"; the
  // spaces around x are trimmed.
  EXPECT_EQ(parser.feed("data:  x "), (SSEMessage{"message", "x"}));
  EXPECT_EQ(parser.feed(""), std::nullopt);
}

TEST(HttpClient, PostsAndReadsWhatCameBack) {
  Server server([](const Server::Request& request, Server::Connection& connection) {
    if (request.target == "/v1/status") {
      connection.reply(200, R"({"revision":4})");
    } else if (request.target == "/v1/apply") {
      connection.reply(409, R"({"error":{"code":"staleRevision","message":"Changed.","revision":9}})");
    } else if (request.target == "/v1/silent") {
      // Must outlast the 0.05 second limit the "silent" call below uses, so that the client gives
      // up first.
      connection.pause(std::chrono::milliseconds(300));
    } else if (request.target == "/v1/hangup") {
      // closes without a word
    } else {
      // The body is no error envelope, which makes the client build an error of its own from the
      // status.
      connection.reply(500, "oops");
    }
    connection.close();
  });
  const EngineHTTPClient client(server.port(), "tok", "agent:bot");
  // value_or turns a failed post into an empty string, so the comparison fails instead of reading
  // a missing value.
  EXPECT_EQ(client.post("status", "{}", 5).value_or(""), R"({"revision":4})");
  const auto request = server.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(net::header_value(request.headers, "Authorization"), "Bearer tok");
  EXPECT_EQ(net::header_value(request.headers, "X-Vantle-Author"), "agent:bot");
  EXPECT_EQ(net::header_value(request.headers, "Content-Type"), "application/json");
  EXPECT_EQ(request.body, "{}");

  const auto stale = client.post("apply", "{}", 5);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error(), (ServiceError{"staleRevision", "Changed.", 9}));
  EXPECT_EQ(client.post("other", "", 5).error(),
            ServiceError::create(ServiceErrorCode::internalError, "The engine API answered 500."));
  // The connection was made and the request may have arrived, so a time-out is "interrupted"
  // rather than "unavailable".
  const auto timed_out = client.post("silent", "", 0.05);
  EXPECT_EQ(timed_out.error().code, "interrupted");
  EXPECT_NE(timed_out.error().message.find("(The request timed out.)"), std::string::npos) << timed_out.error().message;
  // Closing without a byte is the empty row of the reply table, seen here through a socket.
  EXPECT_NE(client.post("hangup", "", 5).error().message.find("(The network connection was lost.)"), std::string::npos);

  // JSON has no number for infinity; request_body makes the value conforming, and the server
  // receives the string "inf".
  const auto called = client.call(EchoRequest{std::numeric_limits<double>::infinity()});
  ASSERT_TRUE(called.has_value());
  EXPECT_EQ(called->revision, 4);
  EXPECT_EQ(server.requests().back().body, R"({"level":"inf"})");
}

TEST(HttpClient, NoServerIsUnavailable) {
  std::uint16_t port = 0;
  {
    // The temporary server is destroyed at the end of this statement, leaving a port number on
    // which it no longer listens.
    port = Server([](const Server::Request&, Server::Connection&) {}).port();
  }  // closed again at once
  const auto refused = EngineHTTPClient(port, "t").post("status", "", 1);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), ServiceError::create(ServiceErrorCode::unavailable,
                                                  "Couldn't reach the engine API: Could not connect to the server."));
  EXPECT_EQ(EngineHTTPClient(port, "t").events().error().code, "unavailable");
}

TEST(HttpClient, FollowsTheWatchStream) {
  // Kept on a single line because the parser yields a message for each data line. It is declared
  // before the server, whose handler refers to it, and so outlives it.
  const std::string edit = R"({"seq":3,"kind":"edit","date":"2001-01-01T00:00:00Z","revision":2})";
  Server server([&](const Server::Request& request, Server::Connection& connection) {
    if (net::header_value(request.headers, "Authorization") != "Bearer tok") {
      connection.reply(401, "{}");
    } else if (net::header_value(request.headers, "Last-Event-ID") == "7") {
      // The head lets events() succeed, but a retry line alone is no event, so next() has to wait
      // through the pause.
      connection.send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\nretry: 2000\n");
      connection.pause(std::chrono::milliseconds(2500));
    } else {
      // Of these messages only the two carrying the edit JSON come out of next(): the hello and
      // the event without "seq" are passed over. The last one has no event name and no blank line
      // after it, yet still counts.
      connection.send(
          "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n"
          "retry: 2000\nevent: hello\ndata: {\"revision\":1,\"seq\":0}\n\n: keep-alive\n\n"
          "id: 3\nevent: edit\ndata: " +
          edit +
          "\n\n"
          "data: {\"kind\":\"edit\",\"date\":\"2001-01-01T00:00:00Z\"}\n\n"
          "data: " +
          edit + "\r\n");
    }
    connection.close();
  });

  // The client is a temporary that is gone after this line; the stream goes on working from its
  // own descriptors.
  auto stream = EngineHTTPClient(server.port(), "tok").events();
  ASSERT_TRUE(stream.has_value()) << stream.error().message;
  std::vector<std::int64_t> seen;
  // The loop ends at an empty optional. An item holding an error would still enter the body, hence
  // the check there.
  while (auto item = stream->next()) {
    ASSERT_TRUE(item->has_value());
    seen.push_back((*item)->seq);
  }
  EXPECT_EQ(seen, (std::vector<std::int64_t>{3, 3}));  // the event without "seq" is skipped

  EXPECT_EQ(EngineHTTPClient(server.port(), "bad").events().error(),
            ServiceError::create(ServiceErrorCode::unauthorized, "The engine API refused the event stream."));

  // The 7 travels as Last-Event-ID and selects the branch that stays silent.
  auto waiting = EngineHTTPClient(server.port(), "tok").events(7);
  ASSERT_TRUE(waiting.has_value());
  auto closer = waiting->closer();
  ASSERT_TRUE(closer);
  // The delay gives next() below time to start waiting. The thread uses only the closer, which has
  // its own handle on the socket, and not the stream object.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    closer->close_stream();
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(waiting->next().has_value());
  // Joined before the closer it refers to is destroyed; destroying a thread that is still joinable
  // would terminate the process.
  stopper.join();
  // Well before the server's pause ends: the closer ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
}

}  // namespace
}  // namespace http
}  // namespace corvelin
