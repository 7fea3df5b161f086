// Any bytes of an export presets file give presets or a reason, never a crash; presets that read write back
// as a file that reads as the same presets, so a save never turns a good file into one that loads as nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/export_model/presets.h"
#include "core/json/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  using namespace corvelin::app::exporting;
  const auto read = read_presets_file(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read) return 0;
  Array elements;
  for (const ExportPreset& preset : *read) {
    if (preset.id.starts_with("builtin.")) std::abort();
    elements.push_back(preset.to_json());
  }
  const auto again = read_presets_file(to_pretty(Json(std::move(elements))) + "\n");
  if (!again || *again != *read) std::abort();
  return 0;
}
