#pragma once
// Brand and product logos from one published list: one asset per file (light, dark, wordmark), searched in
// memory with the shared matcher and downloaded as SVG. Logos are trademarks; none asks for a credit line.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/http/provider_http.h"
#include "assets/provider/asset_provider.h"

namespace corvelin {

// Where the service lives: the API (the list is its answer) and the site whose "/library/" holds the files;
// neither has a trailing "/".
struct SVGLAddresses {
  std::string api = "https://api.svgl.app";
  std::string site = "https://svgl.app";

  // Below one base ("http://127.0.0.1:port"): the list at "/api", the site at the base.
  static SVGLAddresses at(std::string_view base);
};

// A logo's categories: one text or a list of texts.
struct SVGLProviderCategories {
  std::vector<std::string> names;
};

// One file for any background, or a file each for light and dark backgrounds (empty when missing).
struct SVGLProviderRoute {
  struct Themed {
    std::string light;
    std::string dark;
  };
  std::variant<std::string, Themed> value;
};

struct SVGLProviderLogo {
  std::optional<std::int64_t> id;
  std::string title;
  std::optional<SVGLProviderCategories> category;
  SVGLProviderRoute route;
  std::optional<SVGLProviderRoute> wordmark;
  std::optional<std::string> url;
  std::optional<std::string> brand_url;
};

template <>
struct JsonCodec<SVGLProviderCategories> {
  static Result<SVGLProviderCategories, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<SVGLProviderRoute> {
  static Result<SVGLProviderRoute, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<SVGLProviderLogo> {
  static Result<SVGLProviderLogo, DecodeError> read(const Json& j);
};

class SVGLProvider final : public AssetProvider {
 public:
  static constexpr std::string_view kId = "svgl";
  static constexpr std::string_view kDisplayName = "SVGL logos";
  // An SVG of unknown size is capped at this.
  static constexpr std::uint64_t kSvgLimit = 5ull << 20;

  static std::shared_ptr<SVGLProvider> create(const ProviderEnvironment& environment);
  static std::shared_ptr<SVGLProvider> create(const ProviderEnvironment& environment, SVGLAddresses addresses,
                                              ProviderPacing pacing = {});

  SVGLProvider(const ProviderEnvironment& environment, SVGLAddresses addresses, ProviderPacing pacing);

  // Every asset of the list, the first of each provider id only.
  Result<std::vector<Asset>, AssetError> all() const;
  // The assets of one logo: the route's files (light, then dark), then the wordmark's.
  static std::vector<Asset> assets_for(const SVGLProviderLogo& logo);
  // The collection's file of that name on the site: "{site}/library/{name}.svg".
  static std::string library_file(const SVGLAddresses& addresses, std::string_view name);

  std::string id() const override { return std::string(kId); }
  std::string display_name() const override { return std::string(kDisplayName); }
  std::set<AssetKind> kinds() const override { return {AssetKind::logo}; }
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
  SVGLAddresses addresses_;
  ProviderRules rules_;
  std::unique_ptr<ProviderHTTP> http_;
  DateClock clock_;
};

}  // namespace corvelin
