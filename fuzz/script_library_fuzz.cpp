// A script in the library folder is a file anyone may have edited: any bytes load as a script or are
// passed over, and the whole library still lists.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "format/script/local_script_storage.h"
#include "format/values/uuid.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::format;
  const std::filesystem::path& folder = scratch_folder("corvelin-script-library-fuzz");
  static const Uuid id = *Uuid::parse("0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5d");
  const LocalScriptStorage storage{folder};
  storage.ensure_directory();
  {
    std::ofstream out(storage.file_url(id), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) return 0;
  }
  (void)storage.load(id);
  (void)storage.load_all();
  return 0;
}
