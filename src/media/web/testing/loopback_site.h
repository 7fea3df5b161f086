/*
 * Serves pages from a map that a test fills and the server's handler reads, with a lock between
 * them, and counts bare connections on a separate listener with a thread of its own. A test adds
 * its pages, hands the site's policy to the view and afterwards asks which requests arrived.
 */
#pragma once
// For tests: a loopback web site answering fixed pages by path, and a second loopback listener that only
// counts who connects to it (a page that reaches it has escaped its confinement).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "media/io/testing/scripted_http_server.h"
#include "media/web/egress_gate.h"

namespace corvelin::web::testing_support {

// Built by position in this file, so the order of the fields matters.
struct SitePage {
  int status = 200;
  std::string body;
  std::string type = "text/html; charset=utf-8";
  std::string extra_headers;           // whole lines, each ended by CRLF
  std::chrono::milliseconds delay{0};  // before answering
};

class LoopbackSite {
 public:
  LoopbackSite()
      : server_([this](const net::ScriptedHttpServer::Request& request, net::ScriptedHttpServer::Connection& c) {
          // The answer for a path that wasn't added; a page that is found replaces it whole,
          // status included.
          SitePage page{404, "<!doctype html><title>Not here</title><p>nothing at this path</p>", "text/html", "", {}};
          {
            // Held just for the lookup, which copies the page, so a page with a long delay doesn't
            // block other requests or add.
            const std::lock_guard hold(lock_);
            // The query is cut off, so "/a?x=1" gets the page added as "/a".
            std::string path = request.target.substr(0, request.target.find('?'));
            if (auto found = pages_.find(path); found != pages_.end()) page = found->second;
          }
          if (page.delay.count() > 0) c.pause(page.delay);
          c.reply(page.status, page.body,
                  "Content-Type: " + page.type + "\r\nCache-Control: no-store\r\n" + page.extra_headers +
                      "Connection: close\r\n");
          c.close();
        }) {}

  // Adding a path again replaces its page, also while the site is already serving.
  void add(std::string path, SitePage page) {
    const std::lock_guard hold(lock_);
    pages_[std::move(path)] = std::move(page);
  }
  void add(std::string path, std::string html) {
    add(std::move(path), SitePage{200, std::move(html), "text/html; charset=utf-8", "", {}});
  }

  std::uint16_t port() const { return server_.port(); }
  std::string url(std::string_view path = "/") const { return server_.url(path); }
  // The query is left out of the comparison: "/a" counts "/a" and "/a?x=1", while a path given
  // with a query matches nothing.
  std::size_t requests_for(std::string_view path) const {
    std::size_t n = 0;
    for (const auto& r : server_.requests())
      if (r.target.substr(0, r.target.find('?')) == path) ++n;
    return n;
  }
  // The gate's policy that lets a page reach this site and nothing else of this computer.
  EgressPolicy policy() const {
    EgressPolicy out;
    // Only this address with this port is let through, so another loopback listener, such as the
    // counter below, stays out of reach.
    out.allowed.push_back({*parse_ip("127.0.0.1"), port()});
    return out;
  }

 private:
  mutable std::mutex lock_;
  std::map<std::string, SitePage> pages_;
  // Declared last, so the lock and the pages exist before the handler can run and outlive the
  // server when the site is destroyed.
  net::ScriptedHttpServer server_;
};

// Counts the connections made to a loopback port until it goes.
class ConnectionCounter {
 public:
  // Binds to port 0, which lets the system choose a free port, and reads the choice back. If a
  // call fails, the port stays 0 and no thread is started.
  ConnectionCounter() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        pollfd wait{fd_, POLLIN, 0};
        // Wakes every 50 ms at the latest, so the thread notices the stop flag even when nobody
        // connects.
        if (::poll(&wait, 1, 50) <= 0) continue;
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // The connection itself is what counts: nothing is read from it before it is closed.
        connections_.fetch_add(1);
        ::close(client);
      }
    });
  }
  // The thread is joined before the socket is closed, or it could poll a descriptor number that
  // has been given to something else.
  ~ConnectionCounter() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  // The thread holds a pointer to this object, so it mustn't be copied.
  ConnectionCounter(const ConnectionCounter&) = delete;
  ConnectionCounter& operator=(const ConnectionCounter&) = delete;
  std::uint16_t port() const { return port_; }
  int connections() const { return connections_.load(); }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace corvelin::web::testing_support
