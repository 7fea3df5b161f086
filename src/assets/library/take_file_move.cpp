#include "assets/library/take_file_move.h"

#include "core/files/atomic_write.h"

namespace corvelin {
namespace fs = std::filesystem;

std::error_code rename_file(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec;
}

Result<void, AssetError> move_take_file(const fs::path& from, const fs::path& to, const FileRename& rename) {
  if (!rename(from, to)) return {};
  // Across volumes: copied beside the target under the atomic writer's temporary name (the one its stale-file
  // sweep knows) and renamed over it, so a failed copy leaves neither a part-written file nor a lost old one.
  const fs::path temporary = atomic_temporary_path(to);
  std::error_code ec;
  fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec);
  if (!ec) ec = rename_file(temporary, to);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return unexpected(AssetError::invalid(ec.message()));
  }
  fs::remove(from, ec);
  return {};
}

}  // namespace corvelin
