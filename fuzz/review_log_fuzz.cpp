// A review log comes from disk and may be truncated, edited by hand or written by another version: any
// bytes give a log or an error, and a log that reads writes back to text that reads and writes again to
// the very same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/review/review_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvelin::ReviewLog;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto log = ReviewLog::decode(bytes);
  if (!log) return 0;
  const std::string text = log->encode();
  auto again = ReviewLog::decode(text);
  if (!again) std::abort();
  if (again->encode() != text) std::abort();
  return 0;
}
