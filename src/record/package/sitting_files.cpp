#include "record/package/sitting_files.h"

#include "core/files/read_whole_file.h"
#include "format/package/package_layout.h"
#include "format/sv/sv_package.h"

namespace corvelin::record {

namespace fs = std::filesystem;

Result<std::string, std::error_code> read_sitting_manifest(const fs::path& folder) {
  return read_file_within(format::PrompterProjectLayout::manifest(folder), format::SVPackage::manifest_size_cap,
                          LinkAtName::refuse);
}

std::optional<fs::path> resolve_inside(const fs::path& root, std::string_view text) {
  // The layout takes an absolute text as it is when the root is no package; here nothing may leave the root.
  if (text.empty() || text.front() == '/' || text.front() == '~') return std::nullopt;
  auto resolved = format::PrompterProjectLayout{root}.resolve_embedded_path(text);
  if (!resolved) return std::nullopt;
  return std::move(*resolved);
}

}  // namespace corvelin::record
