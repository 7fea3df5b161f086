#pragma once
// How many connections the controllers server holds at once. Each costs a thread and its socket, so a flood
// (or a network peer opening many and never authenticating) is cut right after accept instead of growing the
// process without bound. Connections from the network that are still proving themselves (in their handshake or
// waiting for their auth) have a small pool of their own: at most 16 at once, and at most 4 from one network
// address. They take one of the 32 places of admitted and local connections only once admitted, so however many
// addresses a peer on the network holds, it cannot keep a controller on this computer out.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/controllers/socket_address.h"

namespace corvelin::app::controllers::server {

// Admitted connections and local ones (a local peer is admitted once its handshake is done).
inline constexpr std::size_t kMostConnections = 32;
// Connections from the network not yet admitted: in all, and from one address.
inline constexpr std::size_t kMostProving = 16;
inline constexpr std::size_t kMostWaitingPerAddress = 4;
// The last refusal of a connection that found no place.
inline constexpr std::string_view kTooManyConnections = "too many connections";

class ConnectionCaps;

// One connection's place under the caps, given back when it goes.
class ConnectionSlot {
 public:
  ConnectionSlot() = default;
  ConnectionSlot(ConnectionSlot&& other) noexcept;
  ConnectionSlot& operator=(ConnectionSlot&& other) noexcept;
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;
  ~ConnectionSlot();

  // The connection is being admitted: a connection still proving itself moves to a place among the admitted
  // ones, leaving its place in the pool of those proving themselves. False, and nothing moves, when every place
  // among the admitted is taken.
  bool admitted();

 private:
  friend class ConnectionCaps;
  ConnectionSlot(std::shared_ptr<ConnectionCaps> caps, std::optional<std::string> waiting_at);
  void release();

  std::shared_ptr<ConnectionCaps> caps_;
  std::optional<std::string> waiting_at_;  // the address while the connection proves itself
};

class ConnectionCaps : public std::enable_shared_from_this<ConnectionCaps> {
 public:
  // A place for a connection from the peer, or none when a cap is reached: a local peer's among the admitted
  // (it is admitted at once), a network peer's in the pool of those proving themselves.
  std::optional<ConnectionSlot> enter(const SocketAddress& peer, bool local);
  // Connections held, in both pools.
  std::size_t connections() const;
  // Connections still proving themselves.
  std::size_t proving() const;

 private:
  friend class ConnectionSlot;
  bool admit(const std::string& address);
  void leave(const std::optional<std::string>& waiting_at);
  // With the lock held.
  void stop_proving(const std::string& address);

  mutable std::mutex mutex_;
  std::size_t admitted_ = 0;
  std::size_t proving_ = 0;
  std::map<std::string, std::size_t> waiting_;
};

// The peer's host address as text, an IPv4-mapped IPv6 address as its IPv4 form; the port is left out.
std::string host_of(const SocketAddress& peer);

}  // namespace corvelin::app::controllers::server
