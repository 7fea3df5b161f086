#include "app/controllers/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "app/controllers/bonjour.h"
#include "app/controllers/connection.h"
#include "app/controllers/controller_server.h"
#include "core/json/utf8.h"
#include "core/overloaded.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::controllers {

std::optional<std::uint16_t> port_from_text(std::string_view text) {
  if (!utf8::is_valid(text)) return std::nullopt;
  text = trim_whitespace_and_newlines(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

std::optional<std::uint16_t> port_from_environment() {
  const char* value = std::getenv("CORVELIN_CONTROLLERS_PORT");
  if (!value) return std::nullopt;
  return port_from_text(value);
}

}  // namespace corvelin::app::controllers

namespace corvelin::app::controllers::server {

namespace {

constexpr auto kRetryAfterFailedAccept = std::chrono::milliseconds(50);
// An accept thread also looks at its generation this often, in case a wake-up connection never arrives.
constexpr int kAcceptPollMilliseconds = 250;
constexpr int kAnswerCheckMilliseconds = 150;
constexpr int kWakeUpMilliseconds = 300;
// Room for a burst of connections to wait for the accept loop, which cuts or refuses at once those it can't
// serve: past a full backlog the system drops a connection's packets and its peer waits in silence for retries.
constexpr int kBacklog = 1024;

std::string in_use(std::uint16_t port) {
  return fmt::format("Port {} is in use by another app (Scrivala?). Quit it, then try again.", port);
}

SocketAddress ipv4_address(std::uint32_t host, std::uint16_t port) {
  SocketAddress address;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
  v4->sin_family = AF_INET;
  v4->sin_addr.s_addr = htonl(host);
  v4->sin_port = htons(port);
  address.length = sizeof(sockaddr_in);
  return address;
}

SocketAddress ipv6_address(const in6_addr& host, std::uint16_t port) {
  SocketAddress address;
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
  v6->sin6_family = AF_INET6;
  v6->sin6_addr = host;
  v6->sin6_port = htons(port);
  address.length = sizeof(sockaddr_in6);
  return address;
}

std::uint16_t port_of(const SocketAddress& address) {
  if (address.storage.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_port);
  return ntohs(reinterpret_cast<const sockaddr_in6*>(&address.storage)->sin6_port);
}

// Connects within the time-out; the connection is closed at once.
bool connects_within(const SocketAddress& address, int milliseconds) {
  FileDescriptor socket(::socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.get() < 0) return false;
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd waiting{socket.get(), POLLOUT, 0};
  if (::poll(&waiting, 1, milliseconds) != 1) return false;
  int error = 0;
  socklen_t length = sizeof error;
  return ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// A wake-up connection for a listener on the unspecified address goes to the loopback address of its family.
SocketAddress reachable(SocketAddress address) {
  if (address.storage.ss_family == AF_INET) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    if (v4->sin_addr.s_addr == htonl(INADDR_ANY)) v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  } else if (address.storage.ss_family == AF_INET6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    if (IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr)) v6->sin6_addr = in6addr_loopback;
  }
  return address;
}

struct Bound {
  FileDescriptor socket;
  SocketAddress address;  // what the system says it is bound to
};

// A listening socket, or the bind's error. A dual-stack listener must really take IPv4 too: a system that
// refuses to clear IPV6_V6ONLY fails the listen instead of serving IPv6 only.
Result<Bound, std::error_code> bind_listener(const SocketAddress& address, bool dual_stack) {
  Bound bound{FileDescriptor(::socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0)), {}};
  if (bound.socket.get() < 0) return unexpected(last_os_error());
  const int on = 1;
  const int off = 0;
  // A restart within TIME_WAIT of the last listen is not another program on the port.
  ::setsockopt(bound.socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (address.storage.ss_family == AF_INET6) {
    const int* v6_only = dual_stack ? &off : &on;
    if (::setsockopt(bound.socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, v6_only, sizeof(int)) != 0 && dual_stack)
      return unexpected(last_os_error());
  }
  if (::bind(bound.socket.get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0 ||
      ::listen(bound.socket.get(), kBacklog) != 0)
    return unexpected(last_os_error());
  bound.address.length = sizeof bound.address.storage;
  if (::getsockname(bound.socket.get(), reinterpret_cast<sockaddr*>(&bound.address.storage), &bound.address.length) !=
      0)
    bound.address.length = 0;
  return bound;
}

}  // namespace

bool port_answers(std::uint16_t port) {
  return connects_within(ipv4_address(INADDR_LOOPBACK, port), kAnswerCheckMilliseconds) ||
         connects_within(ipv6_address(in6addr_loopback, port), kAnswerCheckMilliseconds);
}

void accept_loop(FileDescriptor listener, std::shared_ptr<Shared> shared, std::uint64_t generation) {
  while (shared->listen_generation.load() == generation) {
    pollfd waiting{listener.get(), POLLIN, 0};
    const int ready = ::poll(&waiting, 1, kAcceptPollMilliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    SocketAddress peer;
    peer.length = sizeof peer.storage;
    FileDescriptor stream(
        ready < 0 ? -1
                  : ::accept4(listener.get(), reinterpret_cast<sockaddr*>(&peer.storage), &peer.length, SOCK_CLOEXEC));
    if (stream.get() < 0) {
      std::this_thread::sleep_for(kRetryAfterFailedAccept);
      continue;
    }
    if (shared->listen_generation.load() != generation) return;  // the wake-up connection of stop_listening
    const int on = 1;
    ::setsockopt(stream.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    {
      std::lock_guard lock(shared->stats.mutex);
      ++shared->stats.value.accepted;
    }
    std::optional<ConnectionSlot> slot =
        shared->caps->enter(peer, is_local(peer, shared->loopback_needs_auth), stream.get());
    if (!slot) {
      count_refusal(*shared, std::string(kTooManyConnections));
      continue;
    }
    try {
      std::thread(serve, std::move(stream), peer, shared, std::move(*slot)).detach();
    } catch (const std::system_error&) {
      // The system refused a thread: the connection is closed as if over the cap.
      count_refusal(*shared, std::string(kTooManyConnections));
    }
  }
}

Result<void, std::string> ControllerServer::listen_now(bool lan) {
  const std::uint16_t requested = bound.empty() ? port : port_of(bound.front());
  if (requested != 0 && port_answers(requested)) return unexpected(in_use(requested));

  const bool everywhere = lan && !loopback_only;
  const SocketAddress first =
      everywhere ? ipv6_address(in6addr_any, requested) : ipv4_address(INADDR_LOOPBACK, requested);
  auto listener = bind_listener(first, everywhere);
  if (!listener) {
    if (listener.error() == std::errc::address_in_use) return unexpected(in_use(requested));
    return unexpected(fmt::format("Couldn't listen on port {}: {}", requested, listener.error().message()));
  }
  if (listener->address.length == 0) return unexpected(last_os_error().message());
  const std::uint16_t actual = port_of(listener->address);

  std::vector<Bound> listeners;
  listeners.push_back(std::move(*listener));
  if (!everywhere) {
    // Without IPv6 on the loopback the server is reached over IPv4 alone.
    if (auto v6 = bind_listener(ipv6_address(in6addr_loopback, actual), false); v6) listeners.push_back(std::move(*v6));
  }

  bound.clear();
  for (const Bound& each : listeners)
    if (each.address.length != 0) bound.push_back(each.address);

  const std::uint64_t generation = shared->listen_generation.load();
  for (Bound& each : listeners) {
    try {
      accept_threads.emplace_back(accept_loop, std::move(each.socket), shared, generation);
    } catch (const std::system_error& error) {
      stop_listening();
      return unexpected(fmt::format("The controllers server couldn't start a thread: {}.", error.code().message()));
    }
  }

  advertisement.reset();
  // Only a listener beyond the loopback can be reached by the remotes an advertisement would bring.
  if (everywhere) {
    if (!advertiser) advertiser = bonjour::avahi_advertiser();
    auto registered =
        std::visit(Overloaded{
                       [](const BonjourMode::Off&) -> Result<std::unique_ptr<bonjour::Advertisement>, std::string> {
                         return std::unique_ptr<bonjour::Advertisement>();
                       },
                       [&](const BonjourMode::Standard&) {
                         return advertiser->register_service(bonjour::kServiceType, actual, false);
                       },
                       [&](const BonjourMode::Custom& custom) {
                         return advertiser->register_service(custom.service_type, actual, true);
                       },
                   },
                   bonjour.value);
    if (registered) advertisement = std::move(*registered);
  }
  return {};
}

void ControllerServer::stop_listening() {
  shared->listen_generation.fetch_add(1);
  for (const SocketAddress& address : bound) (void)connects_within(reachable(address), kWakeUpMilliseconds);
  for (std::thread& thread : accept_threads) thread.join();
  accept_threads.clear();
  advertisement.reset();
}

}  // namespace corvelin::app::controllers::server
