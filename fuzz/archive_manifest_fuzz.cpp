// An "archive.json" may have been written by any version, or edited by hand: any bytes either decode as a
// manifest or not, and a decoded manifest, merged with its own entries, encodes to bytes that read back as
// the same manifest and encode to the same bytes again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/archive/archive_manifest.h"
#include "core/json/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  auto json = parse_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!json) return 0;
  auto manifest = JsonCodec<ArchiveManifest>::read(*json);
  if (!manifest) return 0;
  manifest->record(manifest->files);
  const std::string bytes = manifest->encoded();
  auto again = parse_bytes(bytes);
  if (!again) std::abort();
  auto reread = JsonCodec<ArchiveManifest>::read(*again);
  if (!reread || reread->encoded() != bytes) std::abort();
  return 0;
}
