#pragma once
// How many connections the controllers server holds at once. Each costs a thread and its socket, so a flood
// (or a network peer opening many and never authenticating) is cut right after accept instead of growing the
// process without bound: at most 32 connections in all, and at most 4 not yet admitted from one network address.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/controllers/socket_address.h"

namespace corvelin::app::controllers::server {

inline constexpr std::size_t kMostConnections = 32;
inline constexpr std::size_t kMostWaitingPerAddress = 4;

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

  // The connection was admitted: it no longer counts as waiting at its address.
  void admitted();

 private:
  friend class ConnectionCaps;
  ConnectionSlot(std::shared_ptr<ConnectionCaps> caps, std::optional<std::string> waiting_at);
  void release();

  std::shared_ptr<ConnectionCaps> caps_;
  std::optional<std::string> waiting_at_;  // the address while the connection waits for admission
};

class ConnectionCaps : public std::enable_shared_from_this<ConnectionCaps> {
 public:
  // A place for a connection from the peer, or none when a cap is reached. A local peer is admitted at once
  // and so never counts as waiting.
  std::optional<ConnectionSlot> enter(const SocketAddress& peer, bool local);
  std::size_t connections() const;

 private:
  friend class ConnectionSlot;
  void leave(const std::optional<std::string>& waiting_at);
  void stop_waiting(const std::string& address);

  mutable std::mutex mutex_;
  std::size_t connections_ = 0;
  std::map<std::string, std::size_t> waiting_;
};

// The peer's host address as text, an IPv4-mapped IPv6 address as its IPv4 form; the port is left out.
std::string host_of(const SocketAddress& peer);

}  // namespace corvelin::app::controllers::server
