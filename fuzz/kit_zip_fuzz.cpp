// Kit files from other people: arbitrary bytes opened as an archive under small limits, every entry read,
// then everything unpacked into a scratch folder that is emptied after each input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "format/kit_zip/zip_reader.h"
#include "memory_file.h"

using namespace corvelin::kit_zip;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryFile file(data, size);
  if (!file.complete()) return 0;
  auto reader = ZipReader::open(file.path(), ZipLimits{64, 1 << 20, 4 << 20});
  if (!reader) return 0;
  for (const auto& entry : reader->entries()) (void)reader->read(entry);
  static const auto scratch =
      std::filesystem::temp_directory_path() / ("corvelin-kit-zip-fuzz-" + std::to_string(::getpid()));
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  (void)reader->extract_all(scratch / "version", [](std::string_view name) { return name == "export.json"; });
  std::filesystem::remove_all(scratch, ignored);
  return 0;
}
