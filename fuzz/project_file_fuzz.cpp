// A project file comes from disk and may be truncated, edited by hand or written by a newer version:
// any bytes give a project or an error, and a project that reads and upgrades writes back to text that
// reads and writes again to the very same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/project_store/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvelin::ProjectFile;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto envelope = ProjectFile::decode(bytes);
  if (!envelope) return 0;
  auto project = ProjectFile::migrate(std::move(envelope->project), ProjectFile::newest_schema_version);
  if (!project) return 0;
  const std::string text = ProjectFile::encode(*project, envelope->revision);
  auto again = ProjectFile::decode(text);
  if (!again) std::abort();
  if (ProjectFile::encode(again->project, again->revision) != text) std::abort();
  return 0;
}
