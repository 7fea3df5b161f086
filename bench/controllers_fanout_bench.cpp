// One state broadcast from the controllers server to its admitted loopback clients, timed from the broadcast until
// every client has read it: to one client and to 32. Goal: the fan-out to 32 takes at most four times one client's
// round trip, measured side by side in the same run: the client sends a ping and reads the server's pong, there and
// back through the server's reader and writer. The broadcast to one client is only the way back, and is shown
// beside them.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/controllers/controller_server.h"
#include "app/controllers/ws_frame.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::controllers;

// A loopback client that has been admitted and read what admission sends it.
class Client {
 public:
  explicit Client(std::uint16_t port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ok_ = ::connect(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const int on = 1;
    ::setsockopt(socket_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const std::string request =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    ok_ = ok_ && send_all(socket_.get(), request).has_value();
    while (ok_ && buffer_.find("\r\n\r\n") == std::string::npos) ok_ = read_more();
    if (ok_) buffer_.erase(0, buffer_.find("\r\n\r\n") + 4);
    ok_ = ok_ && next_text();  // the state sent on admission
  }

  bool ok() const { return ok_; }

  bool next_text() { return next(ws::opcode::kText); }

  // Takes a text frame from what has arrived, without waiting; false when none is whole yet or the connection
  // failed (then `failed`).
  bool text_arrived() { return next(ws::opcode::kText, MSG_DONTWAIT); }

  bool failed() const { return failed_; }
  int descriptor() const { return socket_.get(); }

  // Sends a ping, masked as a client must, and reads until its pong has come back.
  bool round_trip() {
    static constexpr std::array<std::uint8_t, 4> kMask{0x1f, 0x2e, 0x3d, 0x4c};
    return send_all(socket_.get(), ws::frame_bytes(true, ws::opcode::kPing, "round trip", kMask)) &&
           next(ws::opcode::kPong);
  }

 private:
  // Takes frames until one of the opcode, reading more as needed (with the flags); false when the connection failed
  // (then `failed`), or when MSG_DONTWAIT is among the flags and no such frame is whole yet.
  bool next(std::uint8_t opcode, int flags = 0) {
    while (true) {
      auto frame = ws::parse_frame(buffer_, false, 1 << 24);
      if (!frame) return !(failed_ = true);
      if (*frame) {
        buffer_.erase(0, (*frame)->consumed);
        if ((*frame)->opcode == opcode) return true;
        continue;
      }
      if (!read_more(flags)) return false;
    }
  }

  bool read_more(int flags = 0) {
    char chunk[16'384];
    const ssize_t got = ::recv(socket_.get(), chunk, sizeof chunk, flags);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (got <= 0) failed_ = true;
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  FileDescriptor socket_;
  std::string buffer_;
  bool ok_ = false;
  bool failed_ = false;
};

// Clients on devices of their own each read at once, side by side. So the clients are read by a few threads, each
// reading its share of them as soon as a frame has arrived, in whatever order they come. One thread reading all 32
// would add its own 32 reads one after another (each a few microseconds of the system's loopback) to the time,
// timing the reader rather than the server. The measuring thread waits for the readers without sleeping, so no
// wake-up of its own is timed either.
inline constexpr std::size_t kReaderThreads = 4;

class Readers {
 public:
  Readers(const std::vector<std::unique_ptr<Client>>& clients, std::size_t threads) {
    std::vector<std::vector<Client*>> groups(threads);
    for (std::size_t i = 0; i < clients.size(); ++i) groups[i % threads].push_back(clients[i].get());
    for (auto& group : groups) threads_.emplace_back([this, group = std::move(group)] { read(group); });
  }
  ~Readers() {
    stopping_.store(true);
    for (std::thread& thread : threads_) thread.join();
  }
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;

  // Starts a round: each reader now waits for one text on every one of its clients.
  void expect() { left_.store(threads_.size()); }

  // Waits until every client has read the round's text; false when a client failed or 10 s passed.
  bool all_read() const {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (std::uint64_t spins = 1; left_.load(std::memory_order_acquire) != 0; ++spins) {
      if (failed_.load()) return false;
      if (spins % 4096 == 0 && std::chrono::steady_clock::now() > limit) return false;
    }
    return true;
  }

 private:
  void read(const std::vector<Client*>& group) {
    FileDescriptor poller(::epoll_create1(EPOLL_CLOEXEC));
    for (std::size_t i = 0; i < group.size(); ++i) {
      epoll_event interest{};
      interest.events = EPOLLIN;
      interest.data.u64 = i;
      ::epoll_ctl(poller.get(), EPOLL_CTL_ADD, group[i]->descriptor(), &interest);
    }
    std::vector<epoll_event> ready(group.size());
    std::vector<bool> read(group.size());
    std::size_t done = 0;
    while (!stopping_.load()) {
      const int got = ::epoll_wait(poller.get(), ready.data(), static_cast<int>(ready.size()), 50);
      for (int i = 0; i < got; ++i) {
        const std::size_t which = ready[static_cast<std::size_t>(i)].data.u64;
        if (read[which] || !group[which]->text_arrived()) {
          if (group[which]->failed()) failed_.store(true);
          continue;
        }
        read[which] = true;
        if (++done < group.size()) continue;
        done = 0;
        std::fill(read.begin(), read.end(), false);
        left_.fetch_sub(1, std::memory_order_release);
      }
    }
  }

  std::atomic<std::size_t> left_{0};
  std::atomic<bool> failed_{false};
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

std::uint16_t port_of(const server::ControllerServer& server) {
  return ntohs(reinterpret_cast<const sockaddr_in*>(&server.bound.front().storage)->sin_port);
}

// The yardstick: one admitted client's round trip through the server, a ping there and its pong back.
void BM_OneClientRoundTrip(benchmark::State& state) {
  auto started = server::ControllerServer::start({});
  if (!started) {
    state.SkipWithError(started.error().c_str());
    return;
  }
  server::ControllerServer& server = **started;
  server.set_state(wire::StateData{});
  Client client(port_of(server));
  if (!client.ok()) {
    state.SkipWithError("the client could not connect");
    return;
  }
  for (auto _ : state) {
    if (!client.round_trip()) {
      state.SkipWithError("the client lost the connection");
      return;
    }
  }
}
BENCHMARK(BM_OneClientRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StateToClients(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  auto started = server::ControllerServer::start({});
  if (!started) {
    state.SkipWithError(started.error().c_str());
    return;
  }
  server::ControllerServer& server = **started;
  wire::StateData published;
  published.scroll_offset = 120.5;
  server.set_state(published);
  const std::uint16_t port = port_of(server);
  std::vector<std::unique_ptr<Client>> clients;
  for (std::size_t i = 0; i < count; ++i) {
    clients.push_back(std::make_unique<Client>(port));
    if (!clients.back()->ok()) {
      state.SkipWithError("a client could not connect");
      return;
    }
  }
  // Each admission broadcast the state to those admitted before: read what is queued so every client starts even.
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t later = i + 1; later < count; ++later) clients[i]->next_text();

  Readers readers(clients, std::min(count, kReaderThreads));
  for (auto _ : state) {
    readers.expect();
    server.shared->broadcast_state();
    if (!readers.all_read()) {
      state.SkipWithError("the clients stopped hearing from the server");
      return;
    }
  }
  state.counters["clients"] = static_cast<double>(count);
}
BENCHMARK(BM_StateToClients)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
