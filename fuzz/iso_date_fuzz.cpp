// ISO dates come from every file and peer: both parsers take any bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/time/date.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvelin::Date;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)Date::parse_iso8601_fractional(text);
  (void)Date::parse_iso8601(text);
  return 0;
}
