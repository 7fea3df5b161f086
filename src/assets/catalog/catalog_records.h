#pragma once
// The catalogue's history beside the asset rows: every licence record captured for an asset (the newest
// counts), every placement into a project, the favourite marks and the registered import folders. The
// operations themselves are members of AssetCatalog; these are the records and the row readers.

#include <optional>
#include <string>

#include "assets/asset.h"
#include "assets/asset_licence.h"
#include "assets/catalog/sqlite_connection.h"
#include "core/time/date.h"

namespace corvelin {

struct AssetCatalogImportFolderRecord {
  std::string id;
  std::string path;
  std::string name;
  Date added_at;
  std::optional<Date> last_scan;

  // Added now, never scanned; in memory only.
  static AssetCatalogImportFolderRecord create(std::string id, std::string path, std::string name);

  friend bool operator==(const AssetCatalogImportFolderRecord&, const AssetCatalogImportFolderRecord&) = default;
};

namespace asset_catalog {

// Row readers that never fail: a missing name is empty, an unknown class unknown, an address url_from_string
// refuses is absent, a missing date `now`.
AssetLicence licence_from(const SQLRow& row, Date now);
AssetUsage usage_from(const SQLRow& row, Date now);
AssetCatalogImportFolderRecord import_folder_from(const SQLRow& row, Date now);

}  // namespace asset_catalog
}  // namespace corvelin
