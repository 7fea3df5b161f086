#pragma once
// The DNS-SD advertisement that lets remotes on the network find the controllers server. The advertiser is an
// interface so the server can be tested with a fake; the system's one goes through the Avahi daemon.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

namespace corvelin::app::controllers::bonjour {

inline constexpr std::string_view kServiceType = "_scrivala._tcp";

// One registration; releasing it withdraws the service.
class Advertisement {
 public:
  virtual ~Advertisement() = default;
};

class Advertiser {
 public:
  virtual ~Advertiser() = default;
  // Registers the service type on the port, on this computer only when `local_only`. Fails with "Bonjour didn't
  // take the registration (error {})." and the daemon's error number, or the text of a type with a NUL in it.
  virtual Result<std::unique_ptr<Advertisement>, std::string> register_service(std::string_view type,
                                                                               std::uint16_t port, bool local_only) = 0;
};

// Through the Avahi daemon on the system bus: the service is named after the host (renamed on a collision), with
// no TXT record. Without a daemon or a bus, every registration fails.
std::shared_ptr<Advertiser> avahi_advertiser();

}  // namespace corvelin::app::controllers::bonjour
