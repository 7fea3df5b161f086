#pragma once
// Which library assets a project uses and what their licences ask of the user: the catalogue's usage rows
// and the project's "asset:" clip tags gathered into credit entries, used assets and warning sentences.

#include <string>
#include <vector>

#include "assets/asset_error.h"
#include "assets/library/project_credits.h"
#include "core/result.h"

namespace corvelin {

class AssetCatalog;
struct Project;
namespace project_folder {
class ProjectFolder;
}

namespace credits {

// The asset ids a project uses, first met first: its usage rows that still count, then its clips' asset tags.
// With a folder, a row without a media id counts only while its file is still there.
Result<std::vector<std::string>, AssetError> used_asset_ids(AssetCatalog& catalog, const Project& project,
                                                            const project_folder::ProjectFolder* folder);
// The credits of the ids in order; only a failing catalogue read is an error.
Result<ProjectCredits, AssetError> for_assets(AssetCatalog& catalog, const std::vector<std::string>& ids);
// Each name in straight double quotes, the last joined with " and ", the others with ", ".
std::string list(const std::vector<std::string>& names);

}  // namespace credits
}  // namespace corvelin
