/*
 * Answers the provider interface with fixed values: the constructor stores what it is given, and
 * search, fetch and licence ignore their arguments and return the one error that not_built makes.
 */
#include "assets/provider/placeholder_provider.h"

#include <fmt/format.h>

namespace corvelin {

PlaceholderProvider::PlaceholderProvider(std::string id, std::string display_name, std::set<AssetKind> kinds,
                                         ProviderCapabilities capabilities)
    : id_(std::move(id)),
      display_name_(std::move(display_name)),
      kinds_(std::move(kinds)),
      capabilities_(capabilities) {}

ProviderStatus PlaceholderProvider::status() const { return {ProviderStatus::Kind::Stub, std::nullopt}; }

// The text carries the display name but not the id, so that name alone tells a reader which source
// refused.
AssetError PlaceholderProvider::not_built() const {
  return AssetError::unsupported(fmt::format("{} isn't available in this build", display_name_));
}

Result<std::vector<Asset>, AssetError> PlaceholderProvider::search(const ProviderQuery&) const {
  return unexpected(not_built());
}

Result<FetchedOriginal, AssetError> PlaceholderProvider::fetch_original(const Asset&, const std::filesystem::path&) const {
  return unexpected(not_built());
}

Result<AssetLicence, AssetError> PlaceholderProvider::licence(const Asset&) const { return unexpected(not_built()); }

}  // namespace corvelin
