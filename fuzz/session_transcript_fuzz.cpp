// A recording session's transcript comes from disk: any bytes give a transcript or an error.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json/parse.h"
#include "core/time/date.h"
#include "format/recording/session_transcript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  auto json = parse_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!json) return 0;
  (void)format::SessionTranscript::from_json(*json, [] { return Date{0}; });
  return 0;
}
