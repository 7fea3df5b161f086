// A lock file is written by whatever process held the project, maybe another version, maybe cut short:
// any bytes give a record or none, a record writes back to text that reads as the same record, and a
// failed decoding always has a sentence for the caller.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/errors/decoding_error_text.h"
#include "api/session/session_lock.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  auto json = parse_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!json) return 0;
  auto lock = from_json<SessionLock>(*json);
  if (!lock) {
    if (decoding_error_text::describe(lock.error()).empty()) std::abort();
    return 0;
  }
  auto again = parse_bytes(to_string_escaping_slashes(to_json(*lock), false));
  if (!again) std::abort();
  auto reread = from_json<SessionLock>(*again);
  if (!reread || !(*reread == *lock)) std::abort();
  return 0;
}
