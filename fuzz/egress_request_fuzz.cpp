// Any bytes as a proxy request head, as a host and port, and as an address give an answer or a refusal, never
// a crash; a plain request that is taken is rewritten to one whose own reading agrees with it, and an address
// in any of its IPv4-carrying IPv6 forms is judged as the IPv4 it carries.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "media/web/egress_gate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::web;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (auto request = parse_proxy_request(bytes)) {
    if (request->to.host.empty() || request->to.port == 0) std::abort();
    if (!request->connect) {
      if (!request->forward_head.ends_with("Connection: close\r\n\r\n")) std::abort();
      if (request->forward_head.find(" http://") != std::string::npos &&
          request->forward_head.find(" http://") < request->forward_head.find("\r\n"))
        std::abort();  // the request line is in origin form, whatever the target was
    }
  }

  if (auto split = split_host_port(bytes, 443)) {
    if (split->host.empty() || split->port == 0) std::abort();
    if (split->host.find('[') != std::string::npos) std::abort();
  }

  if (auto ip = parse_ip(bytes)) {
    (void)kind_text(address_kind(*ip));
    if (!parse_ip(ip_text(*ip))) std::abort();
  }
  if (size >= 4) {
    IpAddress v4;
    for (int i = 0; i < 4; ++i) v4.bytes[i] = data[i];
    IpAddress mapped;
    mapped.v6 = true;
    mapped.bytes[10] = 0xFF;
    mapped.bytes[11] = 0xFF;
    for (int i = 0; i < 4; ++i) mapped.bytes[12 + i] = data[i];
    IpAddress nat64 = mapped;
    nat64.bytes[10] = nat64.bytes[11] = 0;
    nat64.bytes[1] = 0x64;
    nat64.bytes[2] = 0xFF;
    nat64.bytes[3] = 0x9B;
    const AddressKind kind = address_kind(v4);
    if (address_kind(mapped) != kind || address_kind(nat64) != kind) std::abort();
  }
  return 0;
}
