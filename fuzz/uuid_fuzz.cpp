// UUIDs come from documents and peers: any bytes give a UUID or none, and a UUID's text parses back
// to the same UUID.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "format/values/uuid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvelin::format::Uuid;
  auto uuid = Uuid::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!uuid) return 0;
  auto again = Uuid::parse(uuid->text());
  if (!again || !(*again == *uuid)) std::abort();
  return 0;
}
