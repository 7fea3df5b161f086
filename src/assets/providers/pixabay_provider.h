#pragma once
// Stock photos and videos searched with the user's own key. The key goes out with every request but never into
// a cache key, an error text or an asset; the service's download links are short-lived, so a fetch asks for a
// fresh link when the stored one is old or no longer works.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/http/provider_http.h"
#include "assets/keys/stored_key.h"
#include "assets/provider/asset_provider.h"

namespace corvelin {

// Where the service lives; the paths are the service's, only the base changes (tests point it at loopback).
struct PixabayAddresses {
  std::string search = "https://pixabay.com/api/";
  std::string video_search = "https://pixabay.com/api/videos/";
  std::string website = "https://pixabay.com/";
  std::string terms = "https://pixabay.com/service/terms/";

  // The four addresses below one base ("http://127.0.0.1:port", no trailing "/").
  static PixabayAddresses at(std::string_view base);
};

struct PixabayImageHit {
  std::int64_t id = 0;
  std::optional<std::string> page_url;
  std::optional<std::string> tags;
  std::optional<std::string> preview_url;
  std::optional<std::string> webformat_url;
  std::optional<std::int64_t> webformat_width;
  std::optional<std::int64_t> webformat_height;
  std::optional<std::string> large_image_url;
  std::optional<double> downloads;
  std::optional<std::string> user;
};

struct PixabayVideoSize {
  std::optional<std::string> url;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<std::int64_t> size;
  std::optional<std::string> thumbnail;
};

struct PixabayVideoHit {
  std::int64_t id = 0;
  std::optional<std::string> page_url;
  std::optional<std::string> tags;
  std::optional<double> duration;
  std::map<std::string, PixabayVideoSize> videos;
  std::optional<double> downloads;
  std::optional<std::string> user;
};

template <class Hit>
struct PixabaySearch {
  std::vector<Hit> hits;
};

template <>
struct JsonCodec<PixabayImageHit> {
  static Result<PixabayImageHit, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<PixabayVideoSize> {
  static Result<PixabayVideoSize, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<PixabayVideoHit> {
  static Result<PixabayVideoHit, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<PixabaySearch<PixabayImageHit>> {
  static Result<PixabaySearch<PixabayImageHit>, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<PixabaySearch<PixabayVideoHit>> {
  static Result<PixabaySearch<PixabayVideoHit>, DecodeError> read(const Json& j);
};

// The key settings' one way to save, look at and remove the key (the key store's item "pixabay").
Result<KeyState, SecretError> pixabay_key(SecretStore& store, const KeyChange& change);

class PixabayProvider final : public AssetProvider {
 public:
  static constexpr std::string_view kId = "pixabay";
  static constexpr std::string_view kDisplayName = "Pixabay";
  // Files of unknown size are capped at these.
  static constexpr std::uint64_t kImageLimit = 100ull << 20;
  static constexpr std::uint64_t kVideoLimit = 2ull << 30;

  static std::shared_ptr<PixabayProvider> create(const ProviderEnvironment& environment);
  static std::shared_ptr<PixabayProvider> create(const ProviderEnvironment& environment, PixabayAddresses addresses,
                                                 ProviderPacing pacing = {});

  PixabayProvider(const ProviderEnvironment& environment, PixabayAddresses addresses, ProviderPacing pacing);

  // A link that no longer works: a fresh one should be tried.
  struct StaleLink {};
  using Download = std::variant<FetchedOriginal, AssetError, StaleLink>;

  // The tags of a comma-separated text and the name made from the first three (the fallback without tags).
  static std::pair<std::vector<std::string>, std::string> tags_and_name(const std::optional<std::string>& tags,
                                                                        std::string fallback);
  // The error with every occurrence of the key in its reason, body or message replaced by "[redacted]".
  static AssetError scrubbed(AssetError error, std::string_view key);
  static bool is_a_bad_key(const AssetError& error);

  std::optional<Asset> image_asset(const PixabayImageHit& hit, const std::string& search_key) const;
  std::optional<Asset> video_asset(const PixabayVideoHit& hit, const std::string& search_key) const;
  // The asset as the service describes it now; none without a key, on any failure or without a usable hit.
  std::optional<Asset> look_up(std::string_view provider_id, bool refresh) const;
  static Asset with_links_of(const Asset& stored, const Asset& fresh);
  Download download(const Asset& asset, const std::filesystem::path& folder) const;

  std::string id() const override { return std::string(kId); }
  std::string display_name() const override { return std::string(kDisplayName); }
  std::set<AssetKind> kinds() const override { return {AssetKind::video, AssetKind::image}; }
  const ProviderRules& rules() const override { return rules_; }
  ProviderCapabilities capabilities() const override { return {.search = true, .generate = false}; }
  std::optional<std::string> website() const override;
  ProviderStatus status() const override;
  Result<std::vector<Asset>, AssetError> search(const ProviderQuery& query) const override;
  Result<FetchedOriginal, AssetError> fetch_original(const Asset& asset,
                                                     const std::filesystem::path& destination) const override;
  Result<AssetLicence, AssetError> licence(const Asset& asset) const override;
  ProviderInfo info() const override { return ProviderInfo::of(*this); }

  const ProviderHTTP& http() const { return *http_; }

 private:
  template <class Hit>
  Result<std::vector<Hit>, AssetError> hits(const std::string& address, const std::vector<URLQueryItem>& items,
                                            const std::string& key) const;
  Asset asset(std::string provider_id, AssetKind kind, std::string name, std::vector<std::string> tags,
              const std::optional<std::string>& contributor, std::string download, std::string search_key) const;

  PixabayAddresses addresses_;
  ProviderRules rules_;
  std::unique_ptr<ProviderHTTP> http_;
  std::shared_ptr<SecretStore> secrets_;
  DateClock clock_;
  mutable std::mutex rejected_mutex_;
  mutable std::optional<std::string> rejected_key_;
};

}  // namespace corvelin
