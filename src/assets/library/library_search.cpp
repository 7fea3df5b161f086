/*
 * Searches one provider or many and merges what they find into the catalogue. Both searches trim
 * an answer with usable before merging it. search_provider reports a failure as its error, while
 * search_providers picks its providers, runs worker for each on its own thread, and turns each
 * failure into text in that provider's entry. The merge waits until the threads are joined and
 * then runs once, on the calling thread.
 */
#include "assets/library/library_search.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <thread>

#include <fmt/format.h>

#include "assets/catalog/asset_catalog.h"

namespace corvelin {
namespace library_search {

std::vector<Asset> usable(std::vector<Asset> found) {
  // Bad ids go before the cut, so they don't use up the limit: 1,200 records with 300 bad ones
  // leave 900, where cutting first could leave as few as 700.
  std::erase_if(found, [](const Asset& asset) { return !Asset::parse_id(asset.id).has_value(); });
  // Guarded because resize would pad a shorter answer with empty assets.
  if (found.size() > kMostResults) found.resize(kMostResults);
  return found;
}

std::vector<Asset> merged(AssetCatalog& catalog, std::vector<Asset> found) {
  found = usable(std::move(found));
  auto stored = catalog.merge_remote(found);
  // A failed merge isn't reported: the search did work, so the caller still gets the provider's
  // records.
  if (!stored || stored->size() != found.size()) return found;
  return std::move(stored).value();
}

void merge_all(AssetCatalog& catalog, std::vector<ProviderResults>& results) {
  // The answers are lent to the merge and taken back, the merged records when it succeeded, else their own.
  std::vector<Asset> all;
  std::size_t count = 0;
  for (const ProviderResults& entry : results) count += entry.assets.size();
  // Nothing found means no write to the catalogue at all.
  if (count == 0) return;
  all.reserve(count);
  // Moving the elements out leaves each entry's vector at its old length, and that length is what
  // deals the records back below.
  for (ProviderResults& entry : results) std::move(entry.assets.begin(), entry.assets.end(), std::back_inserter(all));
  auto stored = catalog.merge_remote(all);
  std::vector<Asset>& taken = stored && stored->size() == all.size() ? *stored : all;
  auto next = taken.begin();
  // Hands the records out in the order they were gathered: entries of 2 and 3 take the first two
  // and the next three. This relies on the merge answering in the order it was given.
  for (ProviderResults& entry : results) {
    for (Asset& asset : entry.assets) asset = std::move(*next++);
  }
}

ProviderResults worker(const AssetProvider& provider, const ProviderQuery& query) {
  ProviderResults results{provider.id(), {}, std::nullopt};
  // The status is read before searching, so a blocked provider is never asked.
  const ProviderStatus status = provider.status();
  if (provider_blocked(status)) {
    results.error = provider_status_reason(status);
    return results;
  }
  auto found = provider.search(query);
  if (!found) {
    results.error = found.error().to_string();
    return results;
  }
  results.assets = usable(std::move(found).value());
  return results;
}

}  // namespace library_search

namespace {

// False when nothing is asked for, so the caller must treat an empty set of kinds as "any kind"
// itself.
bool shares_a_kind(const std::set<AssetKind>& offered, const std::set<AssetKind>& asked) {
  return std::any_of(asked.begin(), asked.end(), [&](AssetKind kind) { return offered.contains(kind); });
}

}  // namespace

Result<std::vector<Asset>, AssetError> AssetLibrary::search_provider(std::string_view id,
                                                                     const ProviderQuery& query) const {
  const std::shared_ptr<AssetProvider> chosen = provider(id);
  if (!chosen) return unexpected(AssetError::not_found(fmt::format("provider {}", id)));
  const ProviderStatus status = chosen->status();
  if (provider_blocked(status))
    return unexpected(AssetError::unavailable(chosen->display_name(), provider_status_reason(status)));
  auto found = chosen->search(query);
  if (!found) return unexpected(std::move(found).error());
  return library_search::merged(*catalog_, std::move(found).value());
}

// Entries follow the order of providers(), not of `ids`. An id listed twice gives one entry and an
// unknown id gives none.
std::vector<ProviderResults> AssetLibrary::search_providers(const ProviderQuery& query,
                                                            const std::optional<std::vector<std::string>>& ids) const {
  std::vector<std::shared_ptr<AssetProvider>> chosen;
  for (auto& candidate : providers()) {
    if (!candidate->capabilities().search) continue;
    if (ids && std::find(ids->begin(), ids->end(), candidate->id()) == ids->end()) continue;
    if (!query.kinds.empty() && !shares_a_kind(candidate->kinds(), query.kinds)) continue;
    // A blocked provider is dropped quietly only when the caller named none; a named one stays so
    // that its entry can say why it is blocked.
    if (!ids && provider_blocked(candidate->status())) continue;
    chosen.push_back(std::move(candidate));
  }

  // One slot a provider, written only by its own thread; an empty slot after the join means the worker
  // ended without an answer.
  std::vector<std::optional<ProviderResults>> answers(chosen.size());
  std::vector<std::thread> threads;
  threads.reserve(chosen.size());
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    try {
      // `i` is copied because the loop goes on changing it; the rest can be captured by reference
      // since the threads are joined before this function returns.
      threads.emplace_back([&, i] {
        // An exception that left the thread's function would end the whole program.
        try {
          answers[i] = library_search::worker(*chosen[i], query);
        } catch (...) {
          answers[i].reset();
        }
      });
    } catch (const std::system_error&) {
      // No thread exists for this slot, so writing it here races with nobody, and the join loop
      // has one thread fewer.
      answers[i] = ProviderResults{chosen[i]->id(), {}, "the search couldn't be started"};
    }
  }
  // No slot may be read before this, as its thread could still be writing.
  for (std::thread& thread : threads) thread.join();

  std::vector<ProviderResults> results;
  results.reserve(chosen.size());
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (answers[i]) {
      results.push_back(std::move(*answers[i]));
    } else {
      results.push_back(ProviderResults{chosen[i]->id(), {}, "the search stopped unexpectedly"});
    }
  }
  library_search::merge_all(*catalog_, results);
  return results;
}

}  // namespace corvelin
