// Links handed over by the desktop name a path or nothing: a path read from a link writes back to a
// link that reads as the same path, and never holds a NUL byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/platform/file_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto path = corvelin::ui::path_from_file_url(input);
  if (!path) return 0;
  if (path->native().find('\0') != std::string_view::npos) std::abort();
  if (corvelin::ui::path_from_file_url(corvelin::ui::file_url(*path)) != path) std::abort();
  return 0;
}
