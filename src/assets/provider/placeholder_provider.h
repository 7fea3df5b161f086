#pragma once
// A source whose own module isn't built yet: it keeps its id, name and kinds in the library's list of providers
// so the order stays fixed, reports the status "stub" and refuses to search or fetch.

#include <set>
#include <string>
#include <string_view>

#include "assets/provider/asset_provider.h"

namespace corvelin {

class PlaceholderProvider : public AssetProvider {
 public:
  PlaceholderProvider(std::string id, std::string display_name, std::set<AssetKind> kinds,
                      ProviderCapabilities capabilities);

  std::string id() const override { return id_; }
  std::string display_name() const override { return display_name_; }
  std::set<AssetKind> kinds() const override { return kinds_; }
  const ProviderRules& rules() const override { return rules_; }
  ProviderCapabilities capabilities() const override { return capabilities_; }
  // Stub, without a message.
  ProviderStatus status() const override;
  // Both Unsupported: "{display name} isn't available in this build".
  Result<std::vector<Asset>, AssetError> search(const ProviderQuery& query) const override;
  Result<FetchedOriginal, AssetError> fetch_original(const Asset& asset,
                                                     const std::filesystem::path& destination) const override;
  Result<AssetLicence, AssetError> licence(const Asset& asset) const override;
  ProviderInfo info() const override { return ProviderInfo::of(*this); }

 private:
  AssetError not_built() const;

  std::string id_;
  std::string display_name_;
  std::set<AssetKind> kinds_;
  ProviderCapabilities capabilities_;
  ProviderRules rules_;
};

}  // namespace corvelin
