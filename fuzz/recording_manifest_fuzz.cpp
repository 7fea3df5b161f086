// A recording's manifest comes from disk, possibly cut short by a crash while recording: any bytes give
// a manifest or an error, and a manifest that reads encodes to text that reads again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "format/recording/recording_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvelin::format::RecordingManifestCodec;
  auto manifest = RecordingManifestCodec::decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!manifest) return 0;
  if (!RecordingManifestCodec::decode(RecordingManifestCodec::encode(*manifest, false))) std::abort();
  return 0;
}
