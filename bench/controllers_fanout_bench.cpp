// One state broadcast from the controllers server to its admitted loopback clients, timed from the broadcast until
// every client has read it: to one client (its round trip) and to 32. Goal: the fan-out to 32 takes at most four
// times one client's round trip, measured side by side in the same run.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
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

  bool next_text() {
    while (true) {
      auto frame = ws::parse_frame(buffer_, false, 1 << 24);
      if (!frame) return false;
      if (*frame) {
        buffer_.erase(0, (*frame)->consumed);
        if ((*frame)->opcode == ws::opcode::kText) return true;
        continue;
      }
      if (!read_more()) return false;
    }
  }

  // Takes a text frame from what has arrived, without waiting; false when none is whole yet or the connection
  // failed (then `failed`).
  bool text_arrived() {
    while (true) {
      auto frame = ws::parse_frame(buffer_, false, 1 << 24);
      if (!frame) return !(failed_ = true);
      if (*frame) {
        buffer_.erase(0, (*frame)->consumed);
        if ((*frame)->opcode == ws::opcode::kText) return true;
        continue;
      }
      if (!read_more(MSG_DONTWAIT)) return false;
    }
  }

  bool failed() const { return failed_; }
  int descriptor() const { return socket_.get(); }

 private:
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
  const std::uint16_t port = ntohs(reinterpret_cast<const sockaddr_in*>(&server.bound.front().storage)->sin_port);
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

  // Each client is read as soon as its frame has arrived, in whatever order they come, the way clients on devices
  // of their own would each read at once; one thread reading them in a fixed order would instead wait on a late
  // client while the frames of the others sat unread, timing the reader rather than the server.
  FileDescriptor poller(::epoll_create1(EPOLL_CLOEXEC));
  for (std::size_t i = 0; i < count; ++i) {
    epoll_event interest{};
    interest.events = EPOLLIN;
    interest.data.u64 = i;
    ::epoll_ctl(poller.get(), EPOLL_CTL_ADD, clients[i]->descriptor(), &interest);
  }
  std::vector<epoll_event> ready(count);
  std::vector<bool> read(count);
  for (auto _ : state) {
    server.shared->broadcast_state();
    std::fill(read.begin(), read.end(), false);
    for (std::size_t left = count; left > 0;) {
      const int got = ::epoll_wait(poller.get(), ready.data(), static_cast<int>(count), 10'000);
      if (got <= 0) {
        state.SkipWithError("the clients stopped hearing from the server");
        return;
      }
      for (int i = 0; i < got; ++i) {
        const std::size_t which = ready[static_cast<std::size_t>(i)].data.u64;
        if (read[which] || !clients[which]->text_arrived()) {
          if (clients[which]->failed()) {
            state.SkipWithError("a client lost the connection");
            return;
          }
          continue;
        }
        read[which] = true;
        --left;
      }
    }
  }
  state.counters["clients"] = static_cast<double>(count);
}
BENCHMARK(BM_StateToClients)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
