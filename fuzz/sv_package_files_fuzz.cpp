// A package's prompter logs and a twin's import record come from disk, possibly damaged or written by
// another program: any bytes give samples (only finite times and progress) or none, and an import
// record that reads writes back to text that reads as the same record.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "format/sv/sv_prompter_sample.h"
#include "format/sv/sv_twin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  using format::SVPrompterSample;
  using format::SVTwinImportRecord;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  for (const SVPrompterSample& sample : SVPrompterSample::read(bytes))
    if (!std::isfinite(sample.t) || !std::isfinite(sample.progress)) std::abort();

  if (auto json = parse_bytes(bytes)) {
    if (auto record = SVTwinImportRecord::from_json(*json)) {
      auto again = parse_bytes(to_string_escaping_slashes(record->to_json(), true));
      if (!again) std::abort();
      auto reread = SVTwinImportRecord::from_json(*again);
      if (!reread || reread->revision != record->revision || reread->source_hash != record->source_hash ||
          reread->importer_version != record->importer_version || reread->aspect != record->aspect)
        std::abort();
    }
  }
  return 0;
}
