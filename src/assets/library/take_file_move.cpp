#include "assets/library/take_file_move.h"

namespace corvelin {
namespace fs = std::filesystem;

std::error_code rename_file(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec;
}

Result<void, AssetError> move_take_file(const fs::path& from, const fs::path& to, const FileRename& rename) {
  std::error_code ec;
  fs::remove(to, ec);
  if (!rename(from, to)) return {};
  ec.clear();
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) return unexpected(AssetError::invalid(ec.message()));
  fs::remove(from, ec);
  return {};
}

}  // namespace corvelin
