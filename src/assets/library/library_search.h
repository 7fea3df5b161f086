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

// The records a provider's answer contributes: those whose id parses into a provider and an id, at most
// kMostResults of them.
std::vector<Asset> usable(std::vector<Asset> found);
// The provider's records as the catalogue now holds them, or the records themselves when the merge fails.
std::vector<Asset> merged(AssetCatalog& catalog, std::vector<Asset> found);

// One provider's entry: its reason when blocked, else its usable results (not yet merged) or the error's text.
ProviderResults worker(const AssetProvider& provider, const ProviderQuery& query);

// Every entry's results merged into the catalogue in one write (a commit each would queue the threads behind
// one another on the disk), each entry then holding its records as stored; when the write fails every entry
// keeps its provider's own records.
void merge_all(AssetCatalog& catalog, std::vector<ProviderResults>& results);

}  // namespace library_search
}  // namespace corvelin
