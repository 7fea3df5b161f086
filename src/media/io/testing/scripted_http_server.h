#pragma once
// A loopback HTTP server for tests and benchmarks that answers as a script says: well, slowly, wrongly or not
// at all. Raw sockets on 127.0.0.1, a thread per connection; not for use outside tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "media/io/net/http_head.h"

namespace corvelin::net {

class ScriptedHttpServer {
 public:
  struct Request {
    std::string method;
    std::string target;
    HeaderFields headers;
    std::string body;             // at most the first `kept_body` bytes
    std::uint64_t body_size = 0;  // all of it
  };
  static constexpr std::size_t kKeptBody = 1 << 20;

  // What a script answers with, on the connection the request came in on.
  class Connection {
   public:
    explicit Connection(int fd) : fd_(fd) {}
    // False once the peer has gone.
    bool send(std::string_view bytes) {
      while (!bytes.empty()) {
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
      }
      return true;
    }
    // A whole answer with a Content-Length, in one write: a head and a small body sent apart wait out the
    // peer's delayed acknowledgement.
    bool reply(int status, std::string_view body, std::string_view extra_headers = "") {
      return send(
          fmt::format("HTTP/1.1 {} X\r\nContent-Length: {}\r\n{}\r\n{}", status, body.size(), extra_headers, body));
    }
    void pause(std::chrono::milliseconds how_long) { std::this_thread::sleep_for(how_long); }
    // Ends the connection after this answer.
    void close() { closed_ = true; }
    bool closed() const { return closed_; }

   private:
    int fd_;
    bool closed_ = false;
  };

  using Script = std::function<void(const Request&, Connection&)>;
  // Asked with a request's head (no body yet): a count makes the server read only that many body bytes and
  // then drop the connection without an answer, as a network that breaks mid-transfer does.
  using Cut = std::function<std::optional<std::uint64_t>(const Request&)>;

  explicit ScriptedHttpServer(Script script, std::size_t kept_body = kKeptBody)
      : script_(std::move(script)), kept_body_(kept_body) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener_, 64);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~ScriptedHttpServer() {
    stopping_ = true;
    acceptor_.join();
    {
      std::lock_guard lock(mutex_);
      for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& worker : workers_) worker.join();
    ::close(listener_);
  }
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(std::string_view path = "/") const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }

  // Set before the first request arrives.
  void cut_bodies(Cut cut) { cut_ = std::move(cut); }

  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void accept_loop() {
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      connections_.push_back(fd);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    std::string pending;
    char buffer[64 * 1024];
    for (;;) {
      std::size_t end;
      while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return finish(fd);
        pending.append(buffer, static_cast<std::size_t>(n));
      }
      Request request = parse_head(std::string_view(pending).substr(0, end));
      pending.erase(0, end + 4);
      std::uint64_t wanted = 0;
      if (auto length = header_value(request.headers, "Content-Length")) wanted = std::stoull(*length);
      std::optional<std::uint64_t> cut_at = cut_ ? cut_(request) : std::nullopt;
      if (cut_at) wanted = std::min(wanted, *cut_at);
      while (request.body_size < wanted) {
        if (pending.empty()) {
          ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
          if (n <= 0) return finish(fd);
          pending.assign(buffer, static_cast<std::size_t>(n));
        }
        std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(pending.size(), wanted - request.body_size));
        if (request.body.size() < kept_body_) {
          request.body.append(pending, 0, std::min(take, kept_body_ - request.body.size()));
        }
        request.body_size += take;
        pending.erase(0, take);
      }
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      if (cut_at) return finish(fd);
      Connection connection(fd);
      script_(request, connection);
      if (connection.closed()) return finish(fd);
    }
  }

  static Request parse_head(std::string_view head) {
    Request request;
    std::size_t line_end = head.find("\r\n");
    std::string_view first = head.substr(0, line_end);
    std::size_t space = first.find(' ');
    request.method = std::string(first.substr(0, space));
    if (space != std::string_view::npos) {
      std::string_view rest = first.substr(space + 1);
      request.target = std::string(rest.substr(0, rest.find(' ')));
    }
    while (line_end != std::string_view::npos) {
      std::size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      std::string_view line = head.substr(start, line_end == std::string_view::npos ? head.npos : line_end - start);
      auto colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return request;
  }

  void finish(int fd) {
    std::lock_guard lock(mutex_);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    std::erase(connections_, fd);
  }

  Script script_;
  Cut cut_;
  std::size_t kept_body_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<int> connections_;
  std::vector<std::thread> workers_;
  std::vector<Request> requests_;
};

}  // namespace corvelin::net
