#pragma once
// Open-licence font families from the font list service. Search matches the whole list locally; fetching a
// family downloads one file per weight and style that has a Latin subset, at most four at a time, with the
// regular upright face first so it becomes the original and the rest extra files.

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

struct FontsourceAddresses {
  std::string fonts = "https://api.fontsource.org/v1/fonts";  // a family's detail is "{fonts}/{id}"
  std::string site = "https://fontsource.org";                // a family's page is "{site}/fonts/{id}"
  std::string ofl = "https://openfontlicense.org";
  std::string apache = "https://www.apache.org/licenses/LICENSE-2.0";

  // The list at "{base}/v1/fonts", the site at the base; the licence addresses stay the real ones.
  static FontsourceAddresses at(std::string_view base);
};

struct FontsourceProviderFamily {
  std::string id;
  std::string family;
  std::optional<std::vector<std::string>> subsets;
  std::optional<std::vector<std::int64_t>> weights;
  std::optional<std::vector<std::string>> styles;
  std::optional<bool> variable;
  std::optional<std::string> category;
  std::optional<std::string> license;
  std::optional<std::string> type;
};

struct FontsourceProviderDetailFiles {
  std::map<std::string, std::string> url;  // format to address
};

struct FontsourceProviderDetail {
  std::string id;
  std::string family;
  std::optional<std::string> license;
  // weight (as text) to style to subset to files
  std::map<std::string, std::map<std::string, std::map<std::string, FontsourceProviderDetailFiles>>> variants;
};

template <>
struct JsonCodec<FontsourceProviderFamily> {
  static Result<FontsourceProviderFamily, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<FontsourceProviderDetailFiles> {
  static Result<FontsourceProviderDetailFiles, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<FontsourceProviderDetail> {
  static Result<FontsourceProviderDetail, DecodeError> read(const Json& j);
};

class FontsourceProvider final : public AssetProvider {
 public:
  static constexpr std::string_view kId = "fontsource";
  static constexpr std::string_view kDisplayName = "Google Fonts (Fontsource)";
  static constexpr std::size_t kDownloadsAtOnce = 4;
  // A font file is capped at this.
  static constexpr std::uint64_t kFontLimit = 20ull << 20;

  static std::shared_ptr<FontsourceProvider> create(const ProviderEnvironment& environment);
  static std::shared_ptr<FontsourceProvider> create(const ProviderEnvironment& environment,
                                                    FontsourceAddresses addresses, ProviderPacing pacing = {});

  FontsourceProvider(const ProviderEnvironment& environment, FontsourceAddresses addresses, ProviderPacing pacing);

  Asset asset_for(const FontsourceProviderFamily& family) const;

  std::string id() const override { return std::string(kId); }
  std::string display_name() const override { return std::string(kDisplayName); }
  std::set<AssetKind> kinds() const override { return {AssetKind::font}; }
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
  FontsourceAddresses addresses_;
  ProviderRules rules_;
  std::unique_ptr<ProviderHTTP> http_;
  DateClock clock_;
};

}  // namespace corvelin
