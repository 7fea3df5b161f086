#pragma once
// The per-provider search worker that AssetLibrary::search_providers runs on one thread per provider, and the
// merge of a provider's answer into the catalogue that both provider searches share.

#include <cstddef>
#include <vector>

#include "assets/asset.h"
#include "assets/asset_error.h"
#include "assets/library/asset_library.h"
#include "assets/provider/asset_provider.h"

namespace corvelin {

class AssetCatalog;

namespace library_search {

// At most this many records of one provider's answer are taken; a provider that sends more is cut short.
inline constexpr std::size_t kMostResults = 1000;

// The provider's records as the catalogue now holds them, or the records themselves when the merge fails.
// Records whose id doesn't parse into a provider and an id are dropped first.
std::vector<Asset> merged(AssetCatalog& catalog, std::vector<Asset> found);

// One provider's entry: its reason when blocked, else its merged results or the error's text.
ProviderResults worker(const AssetProvider& provider, const ProviderQuery& query, AssetCatalog& catalog);

}  // namespace library_search
}  // namespace corvelin
