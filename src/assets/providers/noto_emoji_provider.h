#pragma once
// Animated emoji as stickers, from one published JSON index. Every emoji carries the CC BY 4.0 credit line;
// fetching downloads the animated WebP, the GIF and Lottie addresses stay in the asset's remote map.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/http/provider_http.h"
#include "assets/provider/asset_provider.h"

namespace corvelin {

struct NotoEmojiAddresses {
  std::string project = "https://googlefonts.github.io/noto-emoji-animation/";
  std::string index = "https://googlefonts.github.io/noto-emoji-animation/data/api.json";
  std::string files = "https://fonts.gstatic.com/s/e/notoemoji/latest/";  // "{files}{codepoint}/512.webp"
  std::string licence = "https://creativecommons.org/licenses/by/4.0/";

  // The project page, the index and the files below one base ("http://127.0.0.1:port"); the licence stays.
  static NotoEmojiAddresses at(std::string_view base);
};

struct NotoEmojiProviderIndexIcon {
  std::string codepoint;  // hexadecimal code points joined by "_"
  std::vector<std::string> tags;
  std::vector<std::string> categories;
  std::optional<double> popularity;
};

struct NotoEmojiProviderIndex {
  std::vector<NotoEmojiProviderIndexIcon> icons;
};

template <>
struct JsonCodec<NotoEmojiProviderIndexIcon> {
  static Result<NotoEmojiProviderIndexIcon, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<NotoEmojiProviderIndex> {
  static Result<NotoEmojiProviderIndex, DecodeError> read(const Json& j);
};

class NotoEmojiProvider final : public AssetProvider {
 public:
  static constexpr std::string_view kId = "noto";
  static constexpr std::string_view kDisplayName = "Noto animated emoji";
  // An animated WebP is capped at this.
  static constexpr std::uint64_t kWebPLimit = 20ull << 20;

  static std::shared_ptr<NotoEmojiProvider> create(const ProviderEnvironment& environment);
  static std::shared_ptr<NotoEmojiProvider> create(const ProviderEnvironment& environment, NotoEmojiAddresses addresses,
                                                   ProviderPacing pacing = {});

  NotoEmojiProvider(const ProviderEnvironment& environment, NotoEmojiAddresses addresses, ProviderPacing pacing);

  // "Animated Noto Emoji by Google, CC BY 4.0 ({licence address})".
  static std::string credit_line(const NotoEmojiAddresses& addresses);
  // The asset of one index entry.
  static Asset asset(const NotoEmojiAddresses& addresses, std::string_view codepoint,
                     const std::vector<std::string>& tags, const std::vector<std::string>& categories,
                     std::optional<double> popularity);
  // The same with the service's real addresses.
  static Asset asset(std::string_view codepoint, const std::vector<std::string>& tags,
                     const std::vector<std::string>& categories, std::optional<double> popularity);
  // The emoji's characters: the hexadecimal pieces between "_" that are Unicode scalar values.
  static std::string emoji(std::string_view codepoint);
  // Every emoji of the index, most popular first.
  Result<std::vector<Asset>, AssetError> index() const;

  std::string id() const override { return std::string(kId); }
  std::string display_name() const override { return std::string(kDisplayName); }
  std::set<AssetKind> kinds() const override { return {AssetKind::sticker}; }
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
  NotoEmojiAddresses addresses_;
  ProviderRules rules_;
  std::unique_ptr<ProviderHTTP> http_;
  DateClock clock_;
};

}  // namespace corvelin
