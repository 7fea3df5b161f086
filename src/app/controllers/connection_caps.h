#pragma once
// How many connections the controllers server holds at once. Each costs a thread and its socket, so a flood
// (or a peer opening many and never finishing) is bounded instead of growing the process without limit.
//
// Only admitted connections take one of the 32 admitted places. A connection still proving itself holds a place
// in a pool of its own until it is admitted: one from the network (in its handshake or waiting for its auth) in a
// pool of 16, at most 4 from one network address, refused at accept when there is no room; one from this computer
// (in its handshake) in a pool of 64 where a newcomer makes room by cutting another member. No address tells a
// local controller from any other local process, so refusing newcomers would let a process that keeps enough
// handshakes open keep every controller out. The member cut is the one that has sent the fewest bytes of its head
// (bytes waiting unread count), the oldest of those when several have sent as few, leaving out the 16 newest, which
// have had no time to send yet. Neither when a member arrived
// nor when it was last heard decides alone: a process opening connections as fast as it can makes every member
// but the newest few old, and one that sends a byte on each makes every member recently heard. Sending bytes is
// what a controller does and a cheap flood does not: one that sends nothing, one byte, or a byte a second turns
// over only its own, and a controller whose head is arriving, in one piece or several, however far apart, is let
// in; each unfinished handshake is still cut at its own deadline.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/controllers/socket_address.h"
#include "core/files/file_descriptor.h"

namespace corvelin::app::controllers::server {

// Admitted connections.
inline constexpr std::size_t kMostConnections = 32;
// Connections from the network not yet admitted: in all, and from one address.
inline constexpr std::size_t kMostProving = 16;
inline constexpr std::size_t kMostWaitingPerAddress = 4;
// Connections from this computer in their handshake, and how many of the newest of them a newcomer never cuts.
inline constexpr std::size_t kMostLocalHandshakes = 64;
inline constexpr std::size_t kNewestKept = 16;
static_assert(kNewestKept < kMostLocalHandshakes);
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

  // The connection is being admitted: it moves from its pool to a place among the admitted. False, and nothing
  // moves, when every place among the admitted is taken or the connection was cut to make room for a newer one.
  bool admitted();
  // `bytes` more of the connection's head arrived: a local handshake is cut for a newcomer only after those that
  // have sent fewer.
  void heard(std::size_t bytes = 1);

 private:
  friend class ConnectionCaps;
  enum class Pool : std::uint8_t { admitted, network, local };
  ConnectionSlot(std::shared_ptr<ConnectionCaps> caps, Pool pool, std::string address, std::uint64_t arrival);
  void release();

  std::shared_ptr<ConnectionCaps> caps_;
  Pool pool_ = Pool::admitted;
  std::string address_;        // a network connection's address, while it proves itself
  std::uint64_t arrival_ = 0;  // a local connection's place in the order of arrival, while in its handshake
};

class ConnectionCaps : public std::enable_shared_from_this<ConnectionCaps> {
 public:
  // A place for a new connection from the peer on the socket, or none when the network's pool has no room for
  // it: a local peer's among those in their handshake (the oldest of them cut when they are as many as the pool
  // holds), a network peer's among those proving themselves. The socket is only shut down, never closed, here.
  std::optional<ConnectionSlot> enter(const SocketAddress& peer, bool local, int socket);
  // Connections held, in all the pools.
  std::size_t connections() const;
  // Connections from the network still proving themselves.
  std::size_t proving() const;
  // Connections from this computer in their handshake.
  std::size_t handshaking() const;

 private:
  friend class ConnectionSlot;
  enum class Admission : std::uint8_t { admitted, full, cut };
  Admission admit(const ConnectionSlot& slot);
  void leave(const ConnectionSlot& slot);
  void heard(const ConnectionSlot& slot, std::size_t bytes);
  // With the lock held: the slot's place in its pool given back; false when it no longer had one.
  bool leave_pool(const ConnectionSlot& slot);

  // A local connection in its handshake: a duplicate of its socket to cut it with, and how many bytes of its head
  // its reader has read.
  struct Handshake {
    FileDescriptor socket;
    std::uint64_t bytes = 0;
  };
  using Handshakes = std::map<std::uint64_t, Handshake>;
  // With the lock held: the handshake a newcomer cuts, the pool being full.
  Handshakes::iterator least_sent();

  mutable std::mutex mutex_;
  std::size_t admitted_ = 0;
  std::size_t proving_ = 0;
  std::map<std::string, std::size_t> waiting_;
  // Local connections in their handshake, by arrival.
  Handshakes handshaking_;
  std::uint64_t arrivals_ = 0;
};

// The peer's host address as text, an IPv4-mapped IPv6 address as its IPv4 form; the port is left out.
std::string host_of(const SocketAddress& peer);

}  // namespace corvelin::app::controllers::server
