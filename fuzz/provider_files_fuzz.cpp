// Provider addresses come from outside services: whatever the address, the name made from it is one file
// name inside the asset's folder, never a way out of it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "assets/provider/provider_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view address(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path folder = "/library/assets/a";

  const std::string last = corvelin::url_last_path_component(address);
  if (last == "." || last == ".." || last.find('/') != std::string::npos || last.find('\0') != std::string::npos)
    std::abort();
  if (!last.empty() && (folder / last).parent_path() != folder) std::abort();

  const std::string ext = corvelin::ProviderFiles::ext(address, "bin");
  if (ext.empty() || ext.size() > 5) std::abort();
  const std::filesystem::path original = corvelin::ProviderFiles::original(folder, ext);
  if (original.parent_path() != folder || original.filename().string().rfind("original.", 0) != 0) std::abort();
  // Even an address used as the extension itself stays one name.
  const std::filesystem::path raw = corvelin::ProviderFiles::original(folder, address);
  if (raw.parent_path() != folder) std::abort();
  (void)corvelin::ProviderFiles::title(address);
  (void)corvelin::split_first_nonempty(address, ":");
  return 0;
}
