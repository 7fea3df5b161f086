// The settings file is the user's to edit: any bytes give settings or all absent, never a crash, and the
// document written from what was read reads back to settings that write the same document.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/library/settings.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  auto json = parse_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!json) return 0;
  auto settings = app::Settings::from_json(*json);
  if (!settings) return 0;
  const std::string written = to_string_escaping_slashes(settings->to_json(), true);
  auto again = parse_bytes(written);
  if (!again) std::abort();
  auto reread = app::Settings::from_json(*again);
  if (!reread) std::abort();
  // Paths are written without a trailing "/", so the first reading may differ from the second; from
  // there on a document and its settings stay the same.
  if (to_string_escaping_slashes(reread->to_json(), true) != written) std::abort();
  auto third = app::Settings::from_json(*parse_bytes(written));
  if (!third || !(*third == *reread)) std::abort();
  return 0;
}
