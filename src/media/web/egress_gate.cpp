#include "media/web/egress_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <utility>

namespace corvelin::web {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRefused = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kBadRequest = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kTooMany =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kUnreachable = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kTunnel = "HTTP/1.1 200 Connection Established\r\n\r\n";

std::string folded_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "host:port", an IPv6 host in brackets.
std::string authority_text(const HostPort& to) {
  return to.host.find(':') == std::string::npos ? fmt::format("{}:{}", to.host, to.port)
                                                : fmt::format("[{}]:{}", to.host, to.port);
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && folded_case(text.substr(0, prefix.size())) == prefix;
}

std::optional<std::uint16_t> port_of(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

AddressKind v4_kind(const std::uint8_t* b) {
  const std::uint8_t a = b[0], c = b[1];
  if (a == 0) return b[1] == 0 && b[2] == 0 && b[3] == 0 ? AddressKind::unspecified : AddressKind::reserved;
  if (a == 127) return AddressKind::loopback;
  if (a == 10 || (a == 172 && (c & 0xF0) == 16) || (a == 192 && c == 168) || (a == 100 && (c & 0xC0) == 64))
    return AddressKind::private_network;
  if (a == 169 && c == 254) return AddressKind::link_local;
  if (a >= 224 && a <= 239) return AddressKind::multicast;
  if (a == 255 && c == 255 && b[2] == 255 && b[3] == 255) return AddressKind::broadcast;
  if (a >= 240) return AddressKind::reserved;
  // Protocol assignments, documentation, benchmarking and the old relay range.
  if (a == 192 && c == 0 && (b[2] == 0 || b[2] == 2)) return AddressKind::reserved;
  if (a == 192 && c == 88 && b[2] == 99) return AddressKind::reserved;
  if (a == 198 && (c == 18 || c == 19)) return AddressKind::reserved;
  if (a == 198 && c == 51 && b[2] == 100) return AddressKind::reserved;
  if (a == 203 && c == 0 && b[2] == 113) return AddressKind::reserved;
  return AddressKind::global;
}

bool all_zero(const std::uint8_t* b, std::size_t n) {
  return std::all_of(b, b + n, [](std::uint8_t v) { return v == 0; });
}

void set_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd wait{fd, POLLOUT, 0};
      if (::poll(&wait, 1, EgressGate::kIdleSeconds * 1000) <= 0) return false;
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<IpAddress> parse_ip(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string copy(text);
  IpAddress out;
  if (::inet_pton(AF_INET, copy.c_str(), out.bytes.data()) == 1) return out;
  out.v6 = true;
  if (::inet_pton(AF_INET6, copy.c_str(), out.bytes.data()) == 1) return out;
  return std::nullopt;
}

std::string ip_text(const IpAddress& address) {
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(address.v6 ? AF_INET6 : AF_INET, address.bytes.data(), text, sizeof text);
  return text;
}

AddressKind address_kind(const IpAddress& address) {
  const std::uint8_t* b = address.bytes.data();
  if (!address.v6) return v4_kind(b);
  if (all_zero(b, 16)) return AddressKind::unspecified;
  if (all_zero(b, 15) && b[15] == 1) return AddressKind::loopback;
  // ::ffff:a.b.c.d (mapped) and ::a.b.c.d (the old compatible form).
  if (all_zero(b, 10) && b[10] == 0xFF && b[11] == 0xFF) return v4_kind(b + 12);
  if (all_zero(b, 12)) return v4_kind(b + 12);
  // NAT64, well-known prefix 64:ff9b::/96; the local-use 64:ff9b:1::/48 is a network of its own.
  static constexpr std::uint8_t kNat64[12] = {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
  if (std::equal(b, b + 12, kNat64)) return v4_kind(b + 12);
  if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B) return AddressKind::private_network;
  if (b[0] == 0x20 && b[1] == 0x02) return v4_kind(b + 2);  // 6to4
  if (b[0] == 0xFF) return AddressKind::multicast;
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return AddressKind::link_local;
  if ((b[0] & 0xFE) == 0xFC) return AddressKind::unique_local;
  // Only 2000::/3 is handed out for the open network; within it protocol assignments (Teredo included) and
  // documentation are not places a page goes.
  if ((b[0] & 0xE0) != 0x20) return AddressKind::reserved;
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] < 0x02) return AddressKind::reserved;
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8) return AddressKind::reserved;
  return AddressKind::global;
}

std::string_view kind_text(AddressKind kind) {
  switch (kind) {
    case AddressKind::global: return "global";
    case AddressKind::loopback: return "loopback";
    case AddressKind::unspecified: return "unspecified";
    case AddressKind::private_network: return "private";
    case AddressKind::link_local: return "link-local";
    case AddressKind::unique_local: return "unique-local";
    case AddressKind::multicast: return "multicast";
    case AddressKind::broadcast: return "broadcast";
    case AddressKind::reserved: return "reserved";
  }
  return "reserved";
}

Result<HostPort, std::string> split_host_port(std::string_view authority, std::uint16_t default_port) {
  HostPort out;
  std::string_view rest;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return unexpected(std::string("an unclosed bracket in the host"));
    out.host = std::string(authority.substr(1, close - 1));
    if (!parse_ip(out.host) || !parse_ip(out.host)->v6)
      return unexpected(std::string("brackets around no IPv6 address"));
    rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return unexpected(std::string("text after the bracketed host"));
  } else {
    const std::size_t colon = authority.find(':');
    if (colon != std::string_view::npos && authority.find(':', colon + 1) != std::string_view::npos)
      return unexpected(std::string("an IPv6 host without brackets"));
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) rest = authority.substr(colon);
  }
  if (out.host.empty()) return unexpected(std::string("no host"));
  for (const char c : out.host)
    if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '@' || c == '\\' || c == '[' || c == ']')
      return unexpected(std::string("a host with characters no host has"));
  if (rest.empty()) {
    out.port = default_port;
    if (out.port == 0) return unexpected(std::string("no port"));
    return out;
  }
  const auto port = port_of(rest.substr(1));
  if (!port) return unexpected(std::string("a port that is not 1 to 65535"));
  out.port = *port;
  return out;
}

Result<ProxyRequest, std::string> parse_proxy_request(std::string_view head) {
  if (head.size() > kLargestHead) return unexpected(std::string("the request head is too long"));
  const std::size_t line_end = head.find("\r\n");
  if (line_end == std::string_view::npos) return unexpected(std::string("no request line"));
  const std::string_view line = head.substr(0, line_end);
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  if (first == std::string_view::npos || first == last) return unexpected(std::string("a malformed request line"));
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, last - first - 1);
  const std::string_view version = line.substr(last + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return unexpected(std::string("not HTTP/1.x"));
  if (method.empty() || target.empty() || target.find(' ') != std::string_view::npos)
    return unexpected(std::string("a malformed request line"));
  for (const char c : method)
    if (!std::isupper(static_cast<unsigned char>(c))) return unexpected(std::string("a malformed method"));
  ProxyRequest out;
  if (method == "CONNECT") {
    auto to = split_host_port(target, 0);
    if (!to) return unexpected(to.error());
    out.connect = true;
    out.to = std::move(*to);
    return out;
  }
  if (!starts_with_ci(target, "http://")) return unexpected(std::string("only absolute http addresses are forwarded"));
  const std::string_view after = target.substr(7);
  const std::size_t path_at = after.find_first_of("/?#");
  const std::string_view authority = after.substr(0, path_at);
  if (authority.find('@') != std::string_view::npos) return unexpected(std::string("an address with a user name"));
  auto to = split_host_port(authority, 80);
  if (!to) return unexpected(to.error());
  out.to = std::move(*to);
  std::string path = path_at == std::string_view::npos ? std::string("/") : std::string(after.substr(path_at));
  if (path.starts_with('?')) path.insert(0, "/");
  if (const std::size_t hash = path.find('#'); hash != std::string::npos) path.resize(hash);
  if (path.empty()) path = "/";
  out.forward_head = fmt::format("{} {} {}\r\n", method, path, version);
  // The fields, without the ones meant for the proxy or for keeping this connection; one request a connection.
  std::string_view fields = head.substr(line_end + 2);
  while (!fields.empty()) {
    const std::size_t end = fields.find("\r\n");
    if (end == std::string_view::npos) return unexpected(std::string("a field line without its end"));
    const std::string_view field = fields.substr(0, end);
    fields.remove_prefix(end + 2);
    if (field.empty()) break;
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos || colon == 0) return unexpected(std::string("a malformed field"));
    const std::string name = folded_case(field.substr(0, colon));
    if (name.find_first_of(" \t") != std::string::npos) return unexpected(std::string("a malformed field"));
    if (name == "proxy-connection" || name == "proxy-authorization" || name == "connection" || name == "keep-alive")
      continue;
    out.forward_head.append(field);
    out.forward_head += "\r\n";
  }
  out.forward_head += "Connection: close\r\n\r\n";
  return out;
}

Result<std::unique_ptr<EgressGate>, std::string> EgressGate::open(const fs::path& socket_path, EgressPolicy policy) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = socket_path.native();
  if (text.empty() || text.size() >= sizeof address.sun_path)
    return unexpected(fmt::format("the egress socket's path is too long: {}", text));
  std::memcpy(address.sun_path, text.data(), text.size());
  FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.get() < 0) return unexpected(fmt::format("no egress socket: {}", std::strerror(errno)));
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 64) != 0)
    return unexpected(fmt::format("the egress socket didn't open: {}", std::strerror(errno)));
  return std::unique_ptr<EgressGate>(new EgressGate(socket_path, std::move(listener), std::move(policy)));
}

EgressGate::EgressGate(fs::path path, FileDescriptor listener, EgressPolicy policy)
    : path_(std::move(path)),
      listener_(std::move(listener)),
      wake_read_(-1),
      wake_write_(-1),
      policy_(std::move(policy)) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) == 0) {
    wake_read_ = FileDescriptor(ends[0]);
    wake_write_ = FileDescriptor(ends[1]);
  }
  acceptor_ = std::thread([this] { accept_loop(); });
}

EgressGate::~EgressGate() {
  stop_.store(true);
  // The byte is never read, so every poll that watches the pipe wakes now and later.
  if (wake_write_.get() >= 0) (void)!::write(wake_write_.get(), "x", 1);
  if (acceptor_.joinable()) acceptor_.join();
  std::unique_lock hold(lock_);
  finished_.wait(hold, [&] { return active_ == 0; });
  hold.unlock();
  std::error_code ignored;
  fs::remove(path_, ignored);
}

std::vector<EgressRefusal> EgressGate::refusals() const {
  const std::lock_guard hold(lock_);
  return refusals_;
}

bool EgressGate::refused_host(std::string_view host, std::uint16_t port) const {
  const std::lock_guard hold(lock_);
  const std::string lower = folded_case(host);
  return std::any_of(refusals_.begin(), refusals_.end(),
                     [&](const EgressRefusal& r) { return r.port == port && folded_case(r.host) == lower; });
}

void EgressGate::refuse(const HostPort& to, std::string address) {
  const std::lock_guard hold(lock_);
  refusals_.push_back({to.host, std::move(address), to.port});
}

std::optional<std::string> EgressGate::unreached(std::string_view host, std::uint16_t port) const {
  const std::lock_guard hold(lock_);
  const std::string lower = folded_case(host);
  for (const EgressFailure& f : failures_)
    if (f.port == port && folded_case(f.host) == lower) return f.reason;
  return std::nullopt;
}

void EgressGate::note_reach(const HostPort& to, std::optional<std::string> failure) {
  const std::lock_guard hold(lock_);
  const std::string lower = folded_case(to.host);
  std::erase_if(failures_, [&](const EgressFailure& f) { return f.port == to.port && folded_case(f.host) == lower; });
  if (failure) failures_.push_back({to.host, to.port, std::move(*failure)});
}

bool EgressGate::allowed(const IpAddress& address, std::uint16_t port) const {
  if (address_kind(address) == AddressKind::global) return true;
  return std::any_of(policy_.allowed.begin(), policy_.allowed.end(),
                     [&](const EgressPolicy::Allowed& a) { return a.address == address && a.port == port; });
}

void EgressGate::accept_loop() {
  for (;;) {
    pollfd wait[2] = {{listener_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
    const int ready = ::poll(wait, 2, 1000);
    if (stop_.load()) return;
    if (ready <= 0 || (wait[0].revents & POLLIN) == 0) continue;
    const int client = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    {
      const std::lock_guard hold(lock_);
      if (active_ >= kMostConnections) {
        (void)send_all(client, kTooMany);
        ::close(client);
        continue;
      }
      ++active_;
    }
    std::thread([this, client] {
      serve(client);
      ::close(client);
      const std::lock_guard hold(lock_);
      --active_;
      finished_.notify_all();
    }).detach();
  }
}

Result<int, std::string> EgressGate::connect_checked(const HostPort& to) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int failed = ::getaddrinfo(to.host.c_str(), nullptr, &hints, &found); failed != 0 || found == nullptr) {
    note_reach(to, fmt::format("{} has no address ({})", to.host,
                               failed == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(failed)));
    return unexpected(std::string("no address"));
  }
  std::vector<std::pair<IpAddress, sockaddr_storage>> answers;
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    IpAddress ip;
    sockaddr_storage storage{};
    if (at->ai_family == AF_INET) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(at->ai_addr);
      std::memcpy(ip.bytes.data(), &v4->sin_addr, 4);
      std::memcpy(&storage, v4, sizeof *v4);
      reinterpret_cast<sockaddr_in*>(&storage)->sin_port = htons(to.port);
    } else if (at->ai_family == AF_INET6) {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(at->ai_addr);
      ip.v6 = true;
      std::memcpy(ip.bytes.data(), &v6->sin6_addr, 16);
      std::memcpy(&storage, v6, sizeof *v6);
      reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port = htons(to.port);
    } else {
      continue;
    }
    answers.emplace_back(ip, storage);
  }
  ::freeaddrinfo(found);
  if (answers.empty()) {
    note_reach(to, fmt::format("{} has no address the web reaches", to.host));
    return unexpected(std::string("no address"));
  }
  // Any answer of this computer or its networks refuses the host, so that the choice among answers can't
  // be steered there.
  for (const auto& [ip, storage] : answers)
    if (!allowed(ip, to.port)) {
      refuse(to, ip_text(ip));
      return unexpected(std::string("refused"));
    }
  // What the last address tried answered: the error of its connect, or the wait that ran out.
  std::string last = "no socket could be made";
  for (const auto& [ip, storage] : answers) {
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      last = std::strerror(errno);
      continue;
    }
    const socklen_t size = storage.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&storage), size) == 0) {
      note_reach(to, std::nullopt);
      return fd;
    }
    last = std::strerror(errno);
    if (errno == EINPROGRESS) {
      pollfd wait[2] = {{fd, POLLOUT, 0}, {wake_read_.get(), POLLIN, 0}};
      int error = 0;
      socklen_t length = sizeof error;
      const int ready = ::poll(wait, 2, kIdleSeconds * 1000);
      if (ready > 0 && (wait[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0 &&
          ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0) {
        if (error == 0) {
          note_reach(to, std::nullopt);
          return fd;
        }
        last = std::strerror(error);
      } else if (ready == 0) {
        last = fmt::format("no answer within {} s", kIdleSeconds);
      }
    }
    ::close(fd);
  }
  note_reach(to, fmt::format("nothing answered at {} ({})", authority_text(to), last));
  return unexpected(std::string("unreachable"));
}

void EgressGate::serve(int client) {
  set_nonblocking(client);
  std::string head;
  std::size_t end = std::string::npos;
  char block[4096];
  while (end == std::string::npos) {
    pollfd wait[2] = {{client, POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
    if (::poll(wait, 2, kIdleSeconds * 1000) <= 0 || stop_.load()) return;
    const ssize_t got = ::recv(client, block, sizeof block, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return;
    head.append(block, static_cast<std::size_t>(got));
    end = head.find("\r\n\r\n");
    if (end == std::string::npos && head.size() > kLargestHead) {
      (void)send_all(client, kBadRequest);
      return;
    }
  }
  std::string rest = head.substr(end + 4);
  head.resize(end + 4);
  auto request = parse_proxy_request(head);
  if (!request) {
    refuse(HostPort{}, "");
    (void)send_all(client, kBadRequest);
    return;
  }
  auto upstream_fd = connect_checked(request->to);
  if (!upstream_fd) {
    (void)send_all(client, upstream_fd.error() == "refused" ? kRefused : kUnreachable);
    return;
  }
  const FileDescriptor upstream(*upstream_fd);
  if (request->connect ? !send_all(client, kTunnel) : !send_all(upstream.get(), request->forward_head)) return;
  if (!rest.empty() && !send_all(upstream.get(), rest)) return;
  // Both ways until either side ends or both stay silent for the idle limit.
  for (;;) {
    pollfd wait[3] = {{client, POLLIN, 0}, {upstream.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
    if (::poll(wait, 3, kIdleSeconds * 1000) <= 0 || stop_.load()) return;
    for (int side = 0; side < 2; ++side) {
      if ((wait[side].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const int from = side == 0 ? client : upstream.get();
      const int to = side == 0 ? upstream.get() : client;
      const ssize_t got = ::recv(from, block, sizeof block, 0);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return;
      if (!send_all(to, std::string_view(block, static_cast<std::size_t>(got)))) return;
    }
  }
}

}  // namespace corvelin::web
