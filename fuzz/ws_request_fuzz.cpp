// Any bytes as the opening request of a WebSocket connection: the parser gives a request or a handshake error,
// never a crash; an accepted request carries a key of 16 bytes, and the origin rule answers for any text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/controllers/ws_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::app::controllers::ws;
  const std::string_view head(reinterpret_cast<const char*>(data), size);
  const auto request = parse_request(head);
  if (request) {
    const auto key = base64_decode(request->key);
    if (!key || key->size() != 16) __builtin_trap();
    if (accept_key(request->key).size() != 28) __builtin_trap();
    if (request->origin) (void)origin_is_foreign(*request->origin);
  }
  (void)origin_is_foreign(head);
  return 0;
}
