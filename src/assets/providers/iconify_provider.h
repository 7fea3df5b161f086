#pragma once
// Icons from open icon sets, delivered as SVG in the library's icon colour. Only sets whose licence the
// licence policy accepts are offered; sets that ask for attribution give their icons a ready credit line.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/http/provider_http.h"
#include "assets/provider/asset_provider.h"

namespace corvelin {

// Where the service lives: the API's base (no path) and the icon-set site (path "/").
struct IconifyAddresses {
  std::string api = "https://api.iconify.design";
  std::string site = "https://icon-sets.iconify.design/";

  // Both below one base ("http://127.0.0.1:port", no trailing "/"): the API at "/api", the site at "/sets/".
  static IconifyAddresses at(std::string_view base);
};

struct IconifyProviderIconSetPerson {
  std::optional<std::string> name;
  std::optional<std::string> url;
  friend bool operator==(const IconifyProviderIconSetPerson&, const IconifyProviderIconSetPerson&) = default;
};

struct IconifyProviderIconSetLicence {
  std::optional<std::string> title;
  std::optional<std::string> spdx;
  std::optional<std::string> url;
  friend bool operator==(const IconifyProviderIconSetLicence&, const IconifyProviderIconSetLicence&) = default;
};

struct IconifyProviderIconSet {
  std::string name;
  std::optional<IconifyProviderIconSetPerson> author;
  std::optional<IconifyProviderIconSetLicence> license;
  std::optional<std::string> category;
  std::optional<bool> palette;
  std::optional<std::vector<std::string>> tags;
  friend bool operator==(const IconifyProviderIconSet&, const IconifyProviderIconSet&) = default;
};

struct IconifyProviderSearchResponse {
  std::optional<std::int64_t> total;
  std::vector<std::string> icons;  // "set:icon"
  std::optional<std::map<std::string, IconifyProviderIconSet>> collections;
};

template <>
struct JsonCodec<IconifyProviderIconSetPerson> {
  static Result<IconifyProviderIconSetPerson, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<IconifyProviderIconSetLicence> {
  static Result<IconifyProviderIconSetLicence, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<IconifyProviderIconSet> {
  static Result<IconifyProviderIconSet, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<IconifyProviderSearchResponse> {
  static Result<IconifyProviderSearchResponse, DecodeError> read(const Json& j);
};

class IconifyProvider final : public AssetProvider {
 public:
  static constexpr std::string_view kId = "iconify";
  static constexpr std::string_view kDisplayName = "Iconify";
  // An SVG of unknown size is capped at this.
  static constexpr std::uint64_t kSvgLimit = 5ull << 20;

  static std::shared_ptr<IconifyProvider> create(const ProviderEnvironment& environment, std::string icon_colour);
  static std::shared_ptr<IconifyProvider> create(const ProviderEnvironment& environment, std::string icon_colour,
                                                 IconifyAddresses addresses, ProviderPacing pacing = {});

  IconifyProvider(const ProviderEnvironment& environment, std::string icon_colour, IconifyAddresses addresses,
                  ProviderPacing pacing);

  // The icon's SVG address in the colour, or none when the address isn't one.
  static std::optional<std::string> svg_url(const IconifyAddresses& addresses, std::string_view set,
                                            std::string_view icon, std::string_view colour);
  // The asset of one icon; never fails.
  static Asset asset_with_colour(const IconifyAddresses& addresses, std::string_view set, std::string_view icon,
                                 const IconifyProviderIconSet& icon_set, std::string_view colour);
  // The same with the service's real addresses.
  static Asset asset_with_colour(std::string_view set, std::string_view icon, const IconifyProviderIconSet& icon_set,
                                 std::string_view colour);

  std::string id() const override { return std::string(kId); }
  std::string display_name() const override { return std::string(kDisplayName); }
  std::set<AssetKind> kinds() const override { return {AssetKind::icon}; }
  const ProviderRules& rules() const override { return rules_; }
  ProviderCapabilities capabilities() const override { return {.search = true, .generate = false}; }
  std::optional<std::string> website() const override;
  ProviderStatus status() const override { return {}; }
  Result<std::vector<Asset>, AssetError> search(const ProviderQuery& query) const override;
  Result<FetchedOriginal, AssetError> fetch_original(const Asset& asset,
                                                     const std::filesystem::path& destination) const override;
  Result<AssetLicence, AssetError> licence(const Asset& asset) const override;
  ProviderInfo info() const override { return ProviderInfo::of(*this); }

 private:
  IconifyAddresses addresses_;
  std::string icon_colour_;
  ProviderRules rules_;
  std::unique_ptr<ProviderHTTP> http_;
  DateClock clock_;
};

}  // namespace corvelin
