#pragma once
// For tests and benchmarks: callers without a token, as any local process may be, that each open a connection to
// a loopback port, send the first line of a request and then one header line at a time, never ending the head,
// and open a new connection whenever theirs is cut, to hold on to a server's slots. They run on one thread of
// their own until dropped.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/testing/loopback_dial.h"

namespace corvelin::testing_support {

class TricklingHeads {
 public:
  // Makes a connected socket, or -1.
  using Dial = std::function<int()>;

  // `count` connections made by `dial`, each sending `first_line` and then "X-Slow: 1" every `every`. The
  // connections are made on the callers' own thread, which starts in the network namespace of the thread that
  // makes them.
  TricklingHeads(Dial dial, std::size_t count, std::string first_line, std::chrono::milliseconds every)
      : dial_(std::move(dial)), first_line_(std::move(first_line)), every_(every), sockets_(count, -1) {
    thread_ = std::thread([this] { run(); });
  }
  // The same to a port on this computer's loopback.
  TricklingHeads(std::uint16_t port, std::size_t count, std::string first_line, std::chrono::milliseconds every)
      : TricklingHeads([port] { return dial_loopback(port); }, count, std::move(first_line), every) {}
  TricklingHeads(const TricklingHeads&) = delete;
  TricklingHeads& operator=(const TricklingHeads&) = delete;
  ~TricklingHeads() {
    stopping_ = true;
    thread_.join();
    for (const int s : sockets_)
      if (s >= 0) ::close(s);
  }

  // Connections opened so far, the first of each caller's included.
  std::size_t opened() const { return opened_.load(); }
  // Connections opened again after the server cut one.
  std::size_t renewed() const { return opened_.load() - std::min(opened_.load(), sockets_.size()); }

 private:
  void open(int& s) {
    if (s >= 0) ::close(s);
    s = dial_();
    if (s >= 0) (void)::send(s, first_line_.data(), first_line_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ++opened_;
  }
  void run() {
    const std::string line = "X-Slow: 1\r\n";
    for (int& s : sockets_) open(s);
    std::vector<pollfd> polled(sockets_.size());
    auto next_line = std::chrono::steady_clock::now() + every_;
    while (!stopping_.load()) {
      // The server sends nothing to a head that never ends, so anything readable is the end of the stream (or
      // a reset): the connection was cut, and is opened again at once.
      for (std::size_t i = 0; i < sockets_.size(); ++i) polled[i] = pollfd{sockets_[i], POLLIN, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(next_line - std::chrono::steady_clock::now());
      (void)::poll(polled.data(), polled.size(), static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 50)));
      for (std::size_t i = 0; i < sockets_.size(); ++i)
        if (sockets_[i] < 0 || polled[i].revents != 0) open(sockets_[i]);
      if (std::chrono::steady_clock::now() < next_line) continue;
      next_line += every_;
      for (int& s : sockets_)
        if (::send(s, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(line.size()))
          open(s);
    }
  }

  Dial dial_;
  std::string first_line_;
  std::chrono::milliseconds every_;
  std::vector<int> sockets_;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> opened_{0};
  std::thread thread_;
};

}  // namespace corvelin::testing_support
