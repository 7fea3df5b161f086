#pragma once
// The one way out of a page view's sandbox: a small HTTP/1.1 forward proxy on a Unix socket, reached by the
// relay inside the sandbox. It takes `CONNECT host:port` and absolute-form http requests only, resolves the
// host once and refuses (403) when any answer is an address of this computer or of a network it sits in; else
// it connects to the very address it checked, so that neither a redirect nor a DNS answer that changes between
// two lookups can lead the page to this machine or its neighbours.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/result.h"

namespace corvelin::web {

// An IPv4 or IPv6 address; IPv4 is held in the first four bytes.
struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};

  friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// A numeric address in its usual text (dotted IPv4, or IPv6 without brackets), else none.
std::optional<IpAddress> parse_ip(std::string_view text);
std::string ip_text(const IpAddress& address);

enum class AddressKind {
  global,
  loopback,
  unspecified,
  private_network,  // 10/8, 172.16/12, 192.168/16, 100.64/10
  link_local,
  unique_local,
  multicast,
  broadcast,
  reserved,
};

// What the address is. IPv4 inside IPv6 (mapped, compatible, NAT64, 6to4) is judged by the IPv4 it carries.
AddressKind address_kind(const IpAddress& address);
std::string_view kind_text(AddressKind kind);

struct HostPort {
  std::string host;  // without brackets
  std::uint16_t port = 0;

  friend bool operator==(const HostPort&, const HostPort&) = default;
};

// "host", "host:port", "[v6]" or "[v6]:port"; a missing port takes the default. Refuses empty hosts, ports
// that are not 1 to 65535, unclosed brackets and a bare IPv6 address (it needs brackets).
Result<HostPort, std::string> split_host_port(std::string_view authority, std::uint16_t default_port);

// One request head as the browser sends it to its proxy.
struct ProxyRequest {
  bool connect = false;  // CONNECT: a tunnel; else a plain http request to forward
  HostPort to;
  // For a plain request: the head to send on, in origin form, proxy fields dropped, "Connection: close" set.
  std::string forward_head;
};

inline constexpr std::size_t kLargestHead = 16 * 1024;

// The head, up to and including its empty line. Refuses other methods' forms, other schemes, malformed lines.
Result<ProxyRequest, std::string> parse_proxy_request(std::string_view head);

// Addresses a test may reach although they are this computer's: its own loopback site, by address and port.
struct EgressPolicy {
  struct Allowed {
    IpAddress address;
    std::uint16_t port = 0;
  };
  std::vector<Allowed> allowed;
};

struct EgressRefusal {
  std::string host;     // as asked
  std::string address;  // the answer that refused it (empty when the request itself was refused)
  std::uint16_t port = 0;
};

// Why the gate couldn't reach a host the browser asked for.
struct EgressFailure {
  std::string host;  // as asked
  std::uint16_t port = 0;
  std::string reason;  // "example.com has no address (...)", "nothing answered at 192.0.2.1:443 (...)"
};

class EgressGate {
 public:
  static constexpr int kIdleSeconds = 30;
  static constexpr int kMostConnections = 64;

  // Listens on a Unix socket at `socket_path` (which must not exist yet) and serves until dropped.
  static Result<std::unique_ptr<EgressGate>, std::string> open(const std::filesystem::path& socket_path,
                                                               EgressPolicy policy = {});
  EgressGate(const EgressGate&) = delete;
  EgressGate& operator=(const EgressGate&) = delete;
  // Stops listening, ends every connection and waits for their threads.
  ~EgressGate();

  const std::filesystem::path& socket_path() const { return path_; }
  // Every refusal, in order.
  std::vector<EgressRefusal> refusals() const;
  // Whether the host (as the browser asked for it) was refused at the port.
  bool refused_host(std::string_view host, std::uint16_t port) const;
  // Why the host (as the browser asked for it) couldn't be reached at the port the last time it was asked
  // for, if it couldn't.
  std::optional<std::string> unreached(std::string_view host, std::uint16_t port) const;

 private:
  EgressGate(std::filesystem::path path, FileDescriptor listener, EgressPolicy policy);
  void accept_loop();
  void serve(int client);
  Result<int, std::string> connect_checked(const HostPort& to);
  void refuse(const HostPort& to, std::string address);
  // Notes how the connection to the host went: a reason when it failed, none when it was made.
  void note_reach(const HostPort& to, std::optional<std::string> failure);
  bool allowed(const IpAddress& address, std::uint16_t port) const;

  std::filesystem::path path_;
  FileDescriptor listener_;
  FileDescriptor wake_read_;
  FileDescriptor wake_write_;
  EgressPolicy policy_;
  std::atomic<bool> stop_{false};
  mutable std::mutex lock_;
  std::condition_variable finished_;
  std::vector<EgressRefusal> refusals_;
  std::vector<EgressFailure> failures_;  // one for each host and port, the last time it failed
  int active_ = 0;                       // connections being served, under the lock
  std::thread acceptor_;
};

}  // namespace corvelin::web
