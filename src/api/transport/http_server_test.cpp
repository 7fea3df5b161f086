#include "api/transport/http_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api/service/operation_catalogue.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/installed_handler.h"
#include "api/testing/loopback_dial.h"
#include "api/transport/http_connection.h"

namespace corvelin {
namespace {

// Connects to the server's port; -1 when nothing listens.
int dial(std::uint16_t port) { return testing_support::dial_loopback(port, 5); }

std::string read_to_end(int s) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::recv(s, buffer, sizeof buffer, 0)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

// A slow stand-in operation. It borrows another operation's name only while a test installs it, so it neither
// depends on nor hides the module that owns the operation.
std::atomic<int> slow_milliseconds{0};
std::atomic<int> slow_finished{0};  // calls that have returned, so a test may remove the operation after them
constexpr ServiceOperation kSlowOperation = ServiceOperation::swapAlternate;

// Sleeps for slow_milliseconds, then answers "{}".
OperationHandler slow_module() {
  return [](EngineService&, std::string_view, const CallContext&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(slow_milliseconds.load()));
    slow_finished.fetch_add(1);
    return Result<std::string, ServiceError>("{}");
  };
}

class HttpServerTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    auto made = EngineHTTPServer::create(service_, std::string(64, 'f'));
    ASSERT_TRUE(made.has_value());
    server_ = std::move(*made);
    auto port = server_->start(0);
    ASSERT_TRUE(port.has_value());
    port_ = *port;
  }
  void TearDown() override {
    server_.reset();
    EngineFixture::TearDown();
  }

  // The whole reply to one request.
  std::string exchange(const std::string& method, const std::string& path, const std::string& body = "",
                       const std::string& extra_headers = "", bool with_token = true) {
    const int s = dial(port_);
    EXPECT_GE(s, 0);
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (with_token) request += "Authorization: Bearer " + server_->token() + "\r\n";
    request += extra_headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    EXPECT_EQ(::send(s, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string reply = read_to_end(s);
    ::close(s);
    return reply;
  }
  static std::string status_and_body(const std::string& reply) {
    const auto end = reply.find("\r\n");
    const auto body = reply.find("\r\n\r\n");
    if (end == std::string::npos || body == std::string::npos) return "unreadable: " + reply;
    return reply.substr(9, 3) + " " + reply.substr(body + 4);
  }

  std::unique_ptr<EngineHTTPServer> server_;
  std::uint16_t port_ = 0;
};

TEST_F(HttpServerTest, RoutesRequests) {
  server_->set_on_agent_prompt([](const JSONValue& asked) { return asked; });
  const std::string wrong = "Authorization: Bearer " + std::string(64, '0') + "\r\n";
  const std::string lower = "Authorization: bearer " + std::string(64, 'f') + "\r\n";
  const std::string health = R"({"apiVersion":"0.1.0","ok":true,"service":"vantle"})";
  const std::string no_token = R"({"error":{"code":"unauthorized","message":"Missing or wrong API token. )"
                               R"(The token is in the project's .vantle/<name>.lock file."}})";
  struct Case {
    std::string method, path, body, headers;
    bool token;
    std::string expected;
  };
  const Case cases[] = {
      {"GET", "/v1/health", "", "", false, "200 " + health},
      {"POST", "/v1/health", "", wrong, false, "200 " + health},
      {"POST", "/v1/status", "{}", "", false, "401 " + no_token},
      {"POST", "/v1/status", "{}", lower, false, "401 " + no_token},
      {"POST", "/v2/status", "", "", true,
       R"(404 {"error":{"code":"notFound","message":"No such endpoint /v2/status. Try POST /v1/status."}})"},
      {"POST", "/v1/release", "", "", true,
       R"(503 {"error":{"code":"unavailable","message":"This server keeps the project open; close it there instead."}})"},
      {"POST", "/v1/agentPrompt", "nope", "", true,
       R"(400 {"error":{"code":"badRequest","message":"agentPrompt needs a JSON body."}})"},
      {"POST", "/v1/agentPrompt", R"({"ask":1})", "", true, R"(200 {"ask":1})"},
      {"PUT", "/v1/validate", "", "", true,
       R"(405 {"error":{"code":"badRequest","message":"Use POST /v1/validate with a JSON body."}})"},
      {"GET", "/v1/validate", "x", "", true,
       R"(405 {"error":{"code":"badRequest","message":"Use POST /v1/validate with a JSON body."}})"},
      {"POST", "/v1/undo", "", "", true, R"(409 {"error":{"code":"nothingToUndo","message":"Nothing to undo."}})"},
  };
  for (const Case& c : cases) {
    const std::string got = status_and_body(exchange(c.method, c.path, c.body, c.headers, c.token));
    EXPECT_EQ(got.substr(0, 3), c.expected.substr(0, 3)) << c.method << " " << c.path << ": " << got;
    if (c.expected.substr(0, 3) != "409") {
      EXPECT_EQ(got, c.expected) << c.method << " " << c.path;
    }
  }
  const std::string unknown = status_and_body(exchange("POST", "/v1/nope"));
  EXPECT_EQ(
      unknown.rfind(R"(404 {"error":{"code":"notFound","message":"No operation \"nope\". Operations: status, )", 0), 0u)
      << unknown;
  EXPECT_EQ(status_and_body(exchange("GET", "/v1/schema")).substr(0, 4), "200 ");

  // An agent's header cannot make the batch the person's.
  const std::string applied = status_and_body(
      exchange("POST", "/v1/apply", R"({"commands":[{"addTrack":{"kind":"audio"}}]})", "X-Vantle-Author:  user \r\n"));
  EXPECT_NE(applied.find(R"("author":"agent:user")"), std::string::npos) << applied;
}

// Any local process may announce a 64 MiB body: without the token it is answered from the head alone, before a
// byte of the body is sent, and the body is never read.
TEST_F(HttpServerTest, RequestsWithoutTheTokenAreAnsweredFromTheHead) {
  const std::string wrong = "Authorization: Bearer " + std::string(63, 'f') + "\r\n";
  struct Case {
    std::string target, headers, status;
  };
  for (const Case& c : {Case{"/v1/apply", wrong, "401"}, Case{"/v1/apply", "", "401"}, Case{"/v1/health", "", "200"},
                        Case{"/v1/health", wrong, "200"}}) {
    SCOPED_TRACE(c.target + " " + c.headers);
    const int s = dial(port_);
    ASSERT_GE(s, 0);
    const std::string head = "POST " + c.target + " HTTP/1.1\r\n" + c.headers + "Content-Length: 67108864\r\n\r\n";
    ASSERT_EQ(::send(s, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(status_and_body(read_to_end(s)).substr(0, 3), c.status);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    ::close(s);
  }
}

// Connections handed to threads that are reused must leave none unanswered: clients that all ask at once, again
// and again, are each answered, and a stop in the middle of them ends the server promptly.
TEST_F(HttpServerTest, ConcurrentClientsAreAllAnsweredAndAStopAmongThemEndsPromptly) {
  const std::string health = "GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const auto ask = [&](std::uint16_t port) {
    const int s = dial(port);
    if (s < 0) return std::string();
    (void)::send(s, health.data(), health.size(), MSG_NOSIGNAL);
    std::string reply = read_to_end(s);
    ::close(s);
    return reply;
  };
  constexpr int clients = 8;
  constexpr int rounds = 40;
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&] {
      for (int r = 0; r < rounds; ++r)
        if (status_and_body(ask(port_)).substr(0, 3) == "200") ++answered;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(answered.load(), clients * rounds);

  std::atomic<bool> asking{true};
  threads.clear();
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&] {
      while (asking.load()) (void)ask(port_);
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto started = std::chrono::steady_clock::now();
  server_->stop_finishing(0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  asking = false;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(dial(port_), -1);
}

// Slots go only to callers with the token: with every slot held by one, the next is answered "busy", and a
// caller without the token is still answered from its head.
TEST_F(HttpServerTest, AnswersBusyBeyondTheConnectionCap) {
  const std::string holding = "POST /v1/status HTTP/1.1\r\nAuthorization: Bearer " + server_->token() +
                              "\r\nContent-Length: 10\r\n\r\n";  // a body that never comes
  std::vector<int> held;
  for (std::size_t i = 0; i < EngineHTTPServer::max_connections; ++i) {
    held.push_back(dial(port_));
    ASSERT_EQ(::send(held.back(), holding.data(), holding.size(), MSG_NOSIGNAL), static_cast<ssize_t>(holding.size()));
  }
  // Each held head takes its slot once the door has read it; until then a call is let in and answered.
  std::string reply;
  for (int attempt = 0; attempt < 100 && reply.find(" 503 ") == std::string::npos; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    reply = exchange("POST", "/v1/status", "{}");
  }
  EXPECT_EQ(status_and_body(reply),
            R"(503 {"error":{"code":"unavailable","message":"The engine API is busy; try again in a moment."}})");
  EXPECT_EQ(status_and_body(exchange("GET", "/v1/health", "", "", false)).substr(0, 3), "200");
  EXPECT_EQ(status_and_body(exchange("POST", "/v1/status", "{}", "", false)).substr(0, 3), "401");
  for (const int s : held) ::close(s);
  server_->stop_finishing(0);
}

// Any local process may open many connections and trickle heads that never end. None of them holds a slot,
// each is cut without a reply long before the whole request's allowance, and a caller with the token is
// answered all the while.
TEST_F(HttpServerTest, StragglersWithoutTheTokenNeitherHoldSlotsNorStay) {
  constexpr int stragglers = 200;
  const std::string start = "POST /v1/status HTTP/1.1\r\n";
  std::vector<int> slow;
  for (int i = 0; i < stragglers; ++i) {
    slow.push_back(dial(port_));
    ASSERT_GE(slow.back(), 0);
    ASSERT_EQ(::send(slow.back(), start.data(), start.size(), MSG_NOSIGNAL), static_cast<ssize_t>(start.size()));
  }
  const auto opened = std::chrono::steady_clock::now();
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    const std::string line = "X-Slow: 1\r\n";
    while (trickling.load()) {
      for (const int s : slow) (void)::send(s, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      for (int i = 0; i < 10 && trickling.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  // Each call has the five seconds of the client's read time-out: far more than an answer takes.
  for (int call = 0; call < 20; ++call)
    EXPECT_EQ(status_and_body(exchange("POST", "/v1/status", "{}")).substr(0, 3), "200") << "call " << call;

  // Cut within half the whole request's allowance: the end of the stream (or a reset, when a trickled line met
  // the closed socket), with nothing written.
  const auto deadline = opened + std::chrono::seconds(15);
  int cut = 0;
  for (const int s : slow) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{s, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) != 1) continue;
    char byte;
    if (::recv(s, &byte, 1, MSG_DONTWAIT) <= 0) ++cut;
  }
  EXPECT_EQ(cut, stragglers);
  trickling = false;
  trickle.join();
  for (const int s : slow) ::close(s);
}

TEST_F(HttpServerTest, StoppingLetsAnswersFinishWithinTheWait) {
  const testing_handlers::InstalledHandler slow(kSlowOperation, slow_module());
  slow_finished = 0;
  struct Case {
    int operation_ms;
    double wait;
    bool answered;
  };
  // The bounds sit well inside the wait and the operation, so a busy machine's delays cannot cross them.
  for (const Case c : {Case{300, 2, true}, Case{2000, 0.1, false}}) {
    SCOPED_TRACE(c.operation_ms);
    if (!server_) {
      server_ = std::move(*EngineHTTPServer::create(service_, std::string(64, 'f')));
      port_ = server_->start(0).value_or(0);
    }
    slow_milliseconds = c.operation_ms;
    std::string reply;
    std::thread caller([&] { reply = exchange("POST", "/v1/swapAlternate", "{}"); });
    for (int i = 0; i < 200 && !server_->is_answering(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(server_->is_answering());
    const auto started = std::chrono::steady_clock::now();
    server_->stop_finishing(c.wait);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    caller.join();
    EXPECT_EQ(status_and_body(reply) == "200 {}", c.answered) << reply;
    EXPECT_LT(elapsed, c.answered ? 1.8 : 1.5);
    server_.reset();
  }
  // The cut answer's operation is still running on its thread: it returns before the operation is removed.
  for (int i = 0; i < 1000 && slow_finished.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(slow_finished.load(), 2);
  slow_milliseconds = 0;
}

TEST_F(HttpServerTest, StoppingEndsWatchStreamsAndTheListener) {
  server_->set_keep_alive(0.05);
  const int s = dial(port_);
  ASSERT_GE(s, 0);
  const std::string head =
      "GET /v1/watch HTTP/1.1\r\nAuthorization: Bearer " + server_->token() + "\r\nContent-Length: 0\r\n\r\n";
  ASSERT_EQ(::send(s, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  char first[16];
  ASSERT_GT(::recv(s, first, sizeof first, 0), 0);
  EXPECT_FALSE(server_->is_answering());

  const auto started = std::chrono::steady_clock::now();
  server_->stop_finishing(2);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  (void)read_to_end(s);  // ends: the stream was cut
  ::close(s);
  EXPECT_EQ(dial(port_), -1);

  // A port in use cannot be taken again.
  auto other = EngineHTTPServer::create(service_, std::string(64, 'e'));
  ASSERT_TRUE(other.has_value());
  auto server = std::move(*other);
  const auto first_port = server->start(0);
  ASSERT_TRUE(first_port.has_value());
  auto again = EngineHTTPServer::create(service_, std::string(64, 'e'));
  const auto taken = (*again)->start(*first_port);
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(taken.error().code, "unavailable");
  EXPECT_EQ(taken.error().message.rfind("The API server couldn't start: ", 0), 0u);
}

}  // namespace
}  // namespace corvelin
