#pragma once
// The three sound effects that ship beside the application (the section cards' two whooshes and a light swoosh
// for pushes, slides and wipes), offered as the provider "builtin": search works from a fixed table, fetching
// copies a file out of the sounds folder. Nothing here reaches the network.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assets/provider/asset_provider.h"

namespace corvelin {

struct BuiltInSoundsProviderSound {
  std::string_view id;  // also the asset's provider id
  std::string_view name;
  std::string_view file;                 // inside the sounds folder
  std::array<std::string_view, 5> tags;  // in order; trailing empty entries are not tags
  std::string_view summary;
};

// Where the sounds folder may be: the environment's two variables (none when unset or not UTF-8) and the running
// executable's path (none when it can't be read).
struct BuiltInSoundsSearch {
  std::optional<std::string> sounds;                // CORVELIN_SOUNDS
  std::optional<std::string> package_bundle;        // PACKAGE_RESOURCE_BUNDLE_PATH
  std::optional<std::filesystem::path> executable;  // this process's executable

  // The search of this process.
  static BuiltInSoundsSearch here();
};

class BuiltInSoundsProvider final : public AssetProvider {
 public:
  static constexpr std::string_view kId = "builtin";
  static constexpr std::string_view kDisplayName = "Built-in sounds";
  // The file whose presence marks a sounds folder.
  static constexpr std::string_view kProbeFile = "card-whoosh-in.wav";

  static const std::array<BuiltInSoundsProviderSound, 3> kSounds;

  BuiltInSoundsProvider();

  // The sounds folder, looked up afresh each time; none when it isn't found.
  static std::optional<std::filesystem::path> folder();
  static std::optional<std::filesystem::path> folder(const BuiltInSoundsSearch& search);
  // "builtin:{sound id}", the id not checked.
  static std::string asset_id(std::string_view sound_id);
  // Whether the id is exactly one of the three sounds' asset ids.
  static bool is_built_in(std::string_view asset_id);

  std::string id() const override;
  std::string display_name() const override;
  std::set<AssetKind> kinds() const override;
  const ProviderRules& rules() const override;
  ProviderCapabilities capabilities() const override;
  ProviderStatus status() const override;
  Result<std::vector<Asset>, AssetError> search(const ProviderQuery& query) const override;
  Result<FetchedOriginal, AssetError> fetch_original(const Asset& asset,
                                                     const std::filesystem::path& destination) const override;
  Result<AssetLicence, AssetError> licence(const Asset& asset) const override;
  ProviderInfo info() const override;

  // The three sounds as new remote assets, in table order.
  static std::vector<Asset> assets();

 private:
  ProviderRules rules_;
};

}  // namespace corvelin
