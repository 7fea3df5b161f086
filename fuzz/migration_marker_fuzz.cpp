// The takeover marker lies in a package that other programs and people write to: any bytes read as a marker
// or as none, never a crash, and a marker that reads writes back to text that reads as the same marker.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/host/migration.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace {

std::optional<corvelin::app::SuiteMigrationMarker> marker_of(std::string_view text) {
  using namespace corvelin;
  auto json = parse_bytes(text);
  if (!json) return std::nullopt;
  auto marker = from_json<app::SuiteMigrationMarker>(*json);
  if (!marker) return std::nullopt;
  return std::move(*marker);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto marker = marker_of(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!marker) return 0;
  const auto again = marker_of(corvelin::to_string_escaping_slashes(corvelin::to_json(*marker), true));
  if (!again || *again != *marker) std::abort();
  return 0;
}
