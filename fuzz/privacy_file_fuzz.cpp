// The privacy file is the user's to edit: any bytes give switches or an error, and switches that read
// write back to a file that reads as the same switches.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/online/privacy_switches.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  auto json = parse_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!json) return 0;
  auto switches = JsonCodec<online::Switches>::read(*json);
  if (!switches) return 0;
  auto again = parse_bytes(to_pretty(JsonCodec<online::Switches>::write(*switches)));
  if (!again) std::abort();
  auto reread = JsonCodec<online::Switches>::read(*again);
  if (!reread || !(*reread == *switches)) std::abort();
  return 0;
}
