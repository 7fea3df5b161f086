// Any bytes as a proposed project name, and as a package folder's current name, go through the name rules
// and the folder naming without a crash, and the folder name made of them never holds a path separator
// or a NUL, so it stays one name inside the library folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/library/library_actions.h"
#include "format/package/recording_session.h"

namespace {

void check_one_name(std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first half stands for the folder's current name, the rest for the new title.
  const std::string_view current = bytes.substr(0, size / 2), title = bytes.substr(size / 2);
  (void)corvelin::app::library::name_problem(bytes);
  check_one_name(corvelin::format::RecordingSessionFolderName::sanitize_title(bytes));
  check_one_name(corvelin::app::library::renamed_folder(current, title));
  return 0;
}
