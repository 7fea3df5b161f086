// Any bytes as a folder's licence file give a licence or none, never a crash; a licence read gives a 16-digit
// signature, and writing it out and reading it back gives an equal licence with the same signature.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets/import_folders/folder_licence.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const std::filesystem::path& folder = scratch_folder("corvelin-folder-licence-fuzz");
  {
    std::ofstream out(folder / FolderLicence::kFileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::optional<FolderLicence> licence = FolderLicence::read(folder);
  const std::string signature = FolderLicence::signature(licence);
  if (!licence) {
    if (signature != "none") std::abort();
    return 0;
  }
  if (signature.size() != 16) std::abort();
  auto again = JsonCodec<FolderLicence>::read(JsonCodec<FolderLicence>::write(*licence));
  if (!again || *again != *licence || FolderLicence::signature(*again) != signature) std::abort();
  return 0;
}
