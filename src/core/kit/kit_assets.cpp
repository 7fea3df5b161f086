/*
 * Finds one compiled-in file by binary search, which works only because the table is sorted by
 * path in byte order.
 */
#include "core/kit/kit_assets.h"

#include <algorithm>

namespace corvelin {

std::optional<EmbeddedFile> kit_asset(std::string_view path) {
  const std::span<const EmbeddedFile> table = kit_asset_table();
  const auto it = std::lower_bound(table.begin(), table.end(), path,
                                   [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  // lower_bound stops at the first path not below the wanted one, so equality still has to be
  // checked.
  if (it == table.end() || it->path != path) return std::nullopt;
  return *it;
}

}  // namespace corvelin
