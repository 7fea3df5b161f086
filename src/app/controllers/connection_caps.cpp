/*
 * Counts each connection in one of three places: among the admitted, among network peers still
 * proving themselves, or among local handshakes. `enter` hands out a slot, `admitted` moves it
 * from its pool to the admitted, and its destruction gives back whatever place it then holds. One
 * mutex guards the counters and maps. A local handshake can also lose its place from outside, when
 * a newcomer cuts it, so its slot finds out only at its next call.
 */
#include "app/controllers/connection_caps.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <iterator>
#include <utility>

namespace corvelin::app::controllers::server {

// The empty string for a family other than IPv4 and IPv6. A mapped address is written from its
// last four bytes, so a host shares one count whichever family its socket has.
std::string host_of(const SocketAddress& peer) {
  char text[INET6_ADDRSTRLEN] = {};
  if (peer.storage.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&peer.storage);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
  } else if (peer.storage.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&peer.storage);
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
      ::inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
    else
      ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
  }
  return text;
}

ConnectionSlot::ConnectionSlot(std::shared_ptr<ConnectionCaps> caps, Pool pool, std::string address,
                               std::uint64_t arrival)
    : caps_(std::move(caps)), pool_(pool), address_(std::move(address)), arrival_(arrival) {}

// The slot moved from is left without caps and so gives nothing back. `enter` depends on this: its
// temporary slot is destroyed while `mutex_` is still held, and `leave` would lock it again.
ConnectionSlot::ConnectionSlot(ConnectionSlot&& other) noexcept
    : caps_(std::move(other.caps_)),
      pool_(std::exchange(other.pool_, Pool::admitted)),
      address_(std::move(other.address_)),
      arrival_(std::exchange(other.arrival_, 0)) {
  other.caps_.reset();
}

ConnectionSlot& ConnectionSlot::operator=(ConnectionSlot&& other) noexcept {
  if (this != &other) {
    // Must come before the fields are overwritten: `leave` finds the old place by them.
    release();
    caps_ = std::move(other.caps_);
    pool_ = std::exchange(other.pool_, Pool::admitted);
    address_ = std::move(other.address_);
    arrival_ = std::exchange(other.arrival_, 0);
    other.caps_.reset();
  }
  return *this;
}

ConnectionSlot::~ConnectionSlot() { release(); }

void ConnectionSlot::release() {
  if (caps_) caps_->leave(*this);
  caps_.reset();
}

void ConnectionSlot::heard(std::size_t bytes) {
  if (caps_ && pool_ == Pool::local) caps_->heard(*this, bytes);
}

bool ConnectionSlot::admitted() {
  // Asking again takes no second place.
  if (!caps_ || pool_ == Pool::admitted) return true;
  switch (caps_->admit(*this)) {
    case ConnectionCaps::Admission::admitted:
      pool_ = Pool::admitted;
      address_.clear();
      return true;
    // The slot keeps its place in the pool, so it can ask again once an admitted connection has
    // gone.
    case ConnectionCaps::Admission::full: return false;
    case ConnectionCaps::Admission::cut:
      // Cut for a newer one as it finished: it holds no place any more.
      caps_.reset();
      return false;
  }
  return false;
}

std::optional<ConnectionSlot> ConnectionCaps::enter(const SocketAddress& peer, bool local, int socket) {
  if (local) {
    // Kept beside the connection's own, so that cutting it never reaches a descriptor the number was reused for.
    FileDescriptor cut(::fcntl(socket, F_DUPFD_CLOEXEC, 0));
    // The one case in which a local peer gets no place.
    if (cut.get() < 0) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (handshaking_.size() >= kMostLocalHandshakes) {
      const auto cut_one = least_sent();
      ::shutdown(cut_one->second.socket.get(), SHUT_RDWR);
      // The cut connection's slot still carries this arrival number, but numbers are not reused,
      // so its later `admit` or `leave` erases nothing.
      handshaking_.erase(cut_one);
    }
    const std::uint64_t arrival = ++arrivals_;
    handshaking_.emplace(arrival, Handshake{std::move(cut), 0});
    return ConnectionSlot(shared_from_this(), ConnectionSlot::Pool::local, {}, arrival);
  }
  std::string address = host_of(peer);
  std::lock_guard lock(mutex_);
  // Checked before `waiting_[address]`, which would otherwise add a zero entry that no slot ever
  // removes.
  if (proving_ >= kMostProving) return std::nullopt;
  std::size_t& waiting = waiting_[address];
  if (waiting >= kMostWaitingPerAddress) return std::nullopt;
  ++waiting;
  ++proving_;
  return ConnectionSlot(shared_from_this(), ConnectionSlot::Pool::network, std::move(address), 0);
}

std::size_t ConnectionCaps::connections() const {
  std::lock_guard lock(mutex_);
  return admitted_ + proving_ + handshaking_.size();
}

std::size_t ConnectionCaps::proving() const {
  std::lock_guard lock(mutex_);
  return proving_;
}

std::size_t ConnectionCaps::handshaking() const {
  std::lock_guard lock(mutex_);
  return handshaking_.size();
}

ConnectionCaps::Admission ConnectionCaps::admit(const ConnectionSlot& slot) {
  std::lock_guard lock(mutex_);
  // Checked first, as `leave_pool` would already have given up the slot's place.
  if (admitted_ >= kMostConnections) return Admission::full;
  if (!leave_pool(slot)) return Admission::cut;
  ++admitted_;
  return Admission::admitted;
}

// Needs at least `kNewestKept` members. In a full pool the oldest 64 - 16 = 48 are compared, so
// one is always found: if they sent 2, 1, 2, 1 bytes and the rest more, the second is cut.
ConnectionCaps::Handshakes::iterator ConnectionCaps::least_sent() {
  auto fewest = handshaking_.end();
  std::uint64_t fewest_bytes = 0;
  // The newest few are left out: a connection just made has had no time to send, and cutting it first would cut
  // a controller between its connect and its first bytes while the flood's older connections have sent theirs.
  const auto past_newest = std::prev(handshaking_.end(), static_cast<std::ptrdiff_t>(kNewestKept));
  for (auto each = handshaking_.begin(); each != past_newest; ++each) {
    // Bytes already waiting count as sent: its reader may not have run since they came.
    int waiting = 0;
    if (::ioctl(each->second.socket.get(), FIONREAD, &waiting) != 0 || waiting < 0) waiting = 0;
    const std::uint64_t sent = each->second.bytes + static_cast<std::uint64_t>(waiting);
    // In order of arrival: of those that sent as few, the oldest.
    if (fewest == handshaking_.end() || sent < fewest_bytes) {
      fewest = each;
      fewest_bytes = sent;
      // None can have sent less, and those after it are newer.
      if (sent == 0) break;
    }
  }
  return fewest;
}

void ConnectionCaps::heard(const ConnectionSlot& slot, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  const auto found = handshaking_.find(slot.arrival_);
  // A handshake already cut has no entry, and its bytes are dropped.
  if (found != handshaking_.end()) found->second.bytes += bytes;
}

void ConnectionCaps::leave(const ConnectionSlot& slot) {
  std::lock_guard lock(mutex_);
  if (slot.pool_ == ConnectionSlot::Pool::admitted) {
    --admitted_;
    return;
  }
  (void)leave_pool(slot);
}

bool ConnectionCaps::leave_pool(const ConnectionSlot& slot) {
  // False when a newcomer's cut has already erased the entry. Network places are never taken away
  // like this, so that path returns true.
  if (slot.pool_ == ConnectionSlot::Pool::local) return handshaking_.erase(slot.arrival_) == 1;
  --proving_;
  const auto found = waiting_.find(slot.address_);
  // The entry goes with its last connection, so the map holds only addresses that have one
  // waiting.
  if (found != waiting_.end() && --found->second == 0) waiting_.erase(found);
  return true;
}

}  // namespace corvelin::app::controllers::server
