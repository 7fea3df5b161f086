#include "app/controllers/connection_caps.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace corvelin::app::controllers::server {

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

ConnectionSlot::ConnectionSlot(std::shared_ptr<ConnectionCaps> caps, std::optional<std::string> waiting_at)
    : caps_(std::move(caps)), waiting_at_(std::move(waiting_at)) {}

ConnectionSlot::ConnectionSlot(ConnectionSlot&& other) noexcept
    : caps_(std::move(other.caps_)), waiting_at_(std::move(other.waiting_at_)) {
  other.caps_.reset();
  other.waiting_at_.reset();
}

ConnectionSlot& ConnectionSlot::operator=(ConnectionSlot&& other) noexcept {
  if (this != &other) {
    release();
    caps_ = std::move(other.caps_);
    waiting_at_ = std::move(other.waiting_at_);
    other.caps_.reset();
    other.waiting_at_.reset();
  }
  return *this;
}

ConnectionSlot::~ConnectionSlot() { release(); }

void ConnectionSlot::release() {
  if (caps_) caps_->leave(waiting_at_);
  caps_.reset();
  waiting_at_.reset();
}

bool ConnectionSlot::admitted() {
  if (!caps_ || !waiting_at_) return true;
  if (!caps_->admit(*waiting_at_)) return false;
  waiting_at_.reset();
  return true;
}

std::optional<ConnectionSlot> ConnectionCaps::enter(const SocketAddress& peer, bool local) {
  std::optional<std::string> waiting_at;
  if (!local) waiting_at = host_of(peer);
  std::lock_guard lock(mutex_);
  if (!waiting_at) {
    if (admitted_ >= kMostConnections) return std::nullopt;
    ++admitted_;
    return ConnectionSlot(shared_from_this(), std::nullopt);
  }
  if (proving_ >= kMostProving) return std::nullopt;
  std::size_t& waiting = waiting_[*waiting_at];
  if (waiting >= kMostWaitingPerAddress) return std::nullopt;
  ++waiting;
  ++proving_;
  return ConnectionSlot(shared_from_this(), std::move(waiting_at));
}

std::size_t ConnectionCaps::connections() const {
  std::lock_guard lock(mutex_);
  return admitted_ + proving_;
}

std::size_t ConnectionCaps::proving() const {
  std::lock_guard lock(mutex_);
  return proving_;
}

bool ConnectionCaps::admit(const std::string& address) {
  std::lock_guard lock(mutex_);
  if (admitted_ >= kMostConnections) return false;
  ++admitted_;
  stop_proving(address);
  return true;
}

void ConnectionCaps::leave(const std::optional<std::string>& waiting_at) {
  std::lock_guard lock(mutex_);
  if (!waiting_at) {
    --admitted_;
    return;
  }
  stop_proving(*waiting_at);
}

void ConnectionCaps::stop_proving(const std::string& address) {
  --proving_;
  const auto found = waiting_.find(address);
  if (found != waiting_.end() && --found->second == 0) waiting_.erase(found);
}

}  // namespace corvelin::app::controllers::server
