#pragma once
// How the engine reaches an asset library: the few library operations its services use (the card sounds, the
// preset fonts, placing assets), behind an interface so tests and the application can hand the engine a library
// of their own. Implementations are shared between the server's threads; every operation must be safe from any
// thread. Failures are ServiceError values.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "assets/asset.h"
#include "assets/library/placement.h"
#include "core/result.h"

namespace corvelin {

struct ImportScanReport;
struct ProviderQuery;
struct ProviderResults;

namespace project_folder {
class ProjectFolder;
}

namespace seams {

class AssetLibrary {
 public:
  virtual ~AssetLibrary() = default;

  // The catalogue's record, none when it has no such ID.
  virtual Result<std::optional<Asset>, ServiceError> asset(const std::string& id) const = 0;
  // A built-in sound, catalogued first when the catalogue doesn't know it yet.
  virtual Result<Asset, ServiceError> built_in_asset(const std::string& id) const = 0;
  // The normalised file when the asset has one, else its original; none when neither can be named.
  virtual std::optional<std::filesystem::path> playable_url(const Asset& asset) const = 0;
  // Fetches the asset, records its use by the project and gives what places it.
  virtual Result<AssetPlacement, ServiceError> use_(const std::string& id, const project_folder::ProjectFolder& project,
                                                    const std::string& project_id,
                                                    const std::optional<std::string>& project_file) const = 0;
  // The providers' results; what they find is registered in the library.
  virtual std::vector<ProviderResults> search_providers(const ProviderQuery& query,
                                                        const std::vector<std::string>& provider_ids) const = 0;
  // The asset's files made present; the catalogue's record.
  virtual Result<Asset, ServiceError> fetch(const std::string& id) const = 0;
  // The shared library's folder scanned again; none when the library has no shared folder.
  virtual Result<std::optional<ImportScanReport>, ServiceError> rescan_shared_library() const = 0;
};

using AssetLibraryOpener = std::function<Result<std::shared_ptr<AssetLibrary>, ServiceError>()>;

// The standard library opened from the process environment, by the opener the asset service installs while
// the program starts; "unavailable" when none is installed.
Result<std::shared_ptr<AssetLibrary>, ServiceError> open_standard_asset_library();
// Gives back the opener it replaces.
AssetLibraryOpener set_standard_asset_library_opener(AssetLibraryOpener opener);

}  // namespace seams
}  // namespace corvelin
