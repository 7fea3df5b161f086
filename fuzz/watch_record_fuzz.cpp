// The record of imported files may be damaged or written by hand: any bytes read into a record, and a
// record written out reads back as itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/scripts/watch_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvelin::app::scripts::ImportRecord;
  const ImportRecord record = ImportRecord::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& [path, seconds] : record.files) {
    if (seconds != seconds) std::abort();  // a NaN would be written as null and lost
  }
  if (ImportRecord::parse(record.encode()) != record) std::abort();
  return 0;
}
