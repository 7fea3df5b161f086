#include "api/transport/head_door.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api/testing/loopback_dial.h"

namespace corvelin::http {
namespace {

// A door on a loopback port of its own, letting in heads that carry "x-key: in" and answering others 401.
class Door {
 public:
  explicit Door(DoorLimits limits) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, SOMAXCONN), 0);
    EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port_ = ntohs(address.sin_port);
    const HeadGate gate = [](const HTTPRequest& head) -> std::optional<HeadAnswer> {
      const auto key = head.headers.find("x-key");
      if (key != head.headers.end() && key->second == "in") return std::nullopt;
      return GateRefusal{ServiceError::create(ServiceErrorCode::unauthorized, "No key."), std::nullopt};
    };
    thread_ = std::thread([this, gate, limits] {
      run_door(
          listener_, stopping_, gate,
          // On the door's own thread: the tests let in only requests that are already whole.
          [this](HTTPConnection connection, PartialRequest request) {
            make_blocking(connection.descriptor());
            auto whole = finish_request(connection, std::move(request), {}, 5);
            if (whole) connection.send(200, "text/plain", whole->body);
            std::lock_guard guard(mutex_);
            ++admitted_;
          },
          limits);
    });
  }
  ~Door() {
    stopping_ = true;
    ::close(dial());  // wakes the door
    thread_.join();
    ::close(listener_);
  }

  int dial() const {
    const int s = testing_support::dial_loopback(port_);
    EXPECT_GE(s, 0);
    return s;
  }
  int admitted() {
    std::lock_guard guard(mutex_);
    return admitted_;
  }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  int admitted_ = 0;
};

void say(int s, const std::string& bytes) {
  ASSERT_EQ(::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Everything the door sends until it closes, waiting at most `seconds`; "(open)" when it is still open then.
std::string reply_within(int s, double seconds) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{s, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) != 1) return text + "(open)";
    char buffer[4096];
    const ssize_t got = ::recv(s, buffer, sizeof buffer, 0);
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string status_of(const std::string& reply) { return reply.ends_with("(open)") ? "(open)" : reply.substr(9, 3); }

TEST(HeadDoor, AnswersOrLetsInEachHeadAndCutsThoseThatDoNotCome) {
  Door door({.head_allowance_seconds = 0.3, .max_waiting = 64});
  struct Case {
    const char* label;
    std::string bytes;
    std::string status;  // "" for a cut without a reply
  };
  const Case cases[] = {
      {"let in, body after the head", "POST / HTTP/1.1\r\nX-Key: in\r\nContent-Length: 2\r\n\r\nok", "200"},
      {"refused at the door", "POST / HTTP/1.1\r\nContent-Length: 1000\r\n\r\n", "401"},
      {"refused by the parser", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "400"},
      {"a head that never ends", "POST / HTTP/1.1\r\nX-Key: in\r\n", ""},
      {"nothing at all", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const int s = door.dial();
    if (!c.bytes.empty()) say(s, c.bytes);
    const std::string reply = reply_within(s, 5);
    EXPECT_EQ(c.status.empty() ? reply : status_of(reply), c.status) << reply;
    ::close(s);
  }
  EXPECT_EQ(door.admitted(), 1);

  // A head trickled a byte at a time is let in once it is whole, within the allowance.
  const int trickled = door.dial();
  for (const char c : std::string("GET / HTTP/1.1\r\nX-Key: in\r\n\r\n")) say(trickled, std::string(1, c));
  EXPECT_EQ(status_of(reply_within(trickled, 5)), "200");
  ::close(trickled);
}

TEST(HeadDoor, TooManyWaitingHeadsCutTheOldestFirst) {
  constexpr std::size_t most = 8;
  Door door({.head_allowance_seconds = 60, .max_waiting = most});
  std::vector<int> waiting;
  for (std::size_t i = 0; i < most + 2; ++i) {
    waiting.push_back(door.dial());
    say(waiting.back(), "GET / HTTP/1.1\r\n");
  }
  // The two oldest go, long before their allowance; the others wait on, and a whole head is still let in.
  EXPECT_EQ(reply_within(waiting[0], 10), "");
  EXPECT_EQ(reply_within(waiting[1], 10), "");
  const int caller = door.dial();
  say(caller, "GET / HTTP/1.1\r\nX-Key: in\r\n\r\n");
  EXPECT_EQ(status_of(reply_within(caller, 10)), "200");
  ::close(caller);
  for (std::size_t i = 3; i < waiting.size(); ++i) EXPECT_EQ(reply_within(waiting[i], 0.05), "(open)") << i;
  for (const int s : waiting) ::close(s);
}

}  // namespace
}  // namespace corvelin::http
