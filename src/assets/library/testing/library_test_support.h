#pragma once
// For the asset library's tests: a provider whose answers the test sets, counting its calls, and a library
// opened on a scratch root with the providers the test gives.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_licence.h"
#include "assets/library/asset_library.h"
#include "assets/normalise/testing/sound_fixture_test_support.h"
#include "assets/provider/asset_provider.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::testing_assets {

// Set every field before the provider is registered; afterwards it is only read (and its counters raised).
class FakeProvider : public AssetProvider {
 public:
  using Fetcher = std::function<Result<FetchedOriginal, AssetError>(const Asset&, const std::filesystem::path&)>;

  explicit FakeProvider(std::string id, std::set<AssetKind> kinds = {AssetKind::sfx})
      : id_(std::move(id)), kinds_(std::move(kinds)) {
    licence_.name = "CC0 1.0";
    licence_.licence_class = LicenceClass::noCredit;
  }

  std::string id() const override { return id_; }
  std::string display_name() const override { return display_name_.empty() ? "Fake " + id_ : display_name_; }
  std::set<AssetKind> kinds() const override { return kinds_; }
  const ProviderRules& rules() const override { return rules_; }
  ProviderCapabilities capabilities() const override { return capabilities_; }
  ProviderStatus status() const override { return status_; }
  Result<std::vector<Asset>, AssetError> search(const ProviderQuery&) const override {
    ++searches;
    if (throws) throw std::runtime_error("the fake provider broke");
    if (search_error) return unexpected(*search_error);
    return results;
  }
  Result<FetchedOriginal, AssetError> fetch_original(const Asset& asset,
                                                     const std::filesystem::path& folder) const override {
    ++fetches;
    if (!fetcher) return unexpected(AssetError::unsupported("nothing to fetch"));
    return fetcher(asset, folder);
  }
  Result<AssetLicence, AssetError> licence(const Asset&) const override { return licence_; }
  ProviderInfo info() const override { return ProviderInfo::of(*this); }

  std::string id_;
  std::string display_name_;
  std::set<AssetKind> kinds_;
  ProviderRules rules_;
  ProviderCapabilities capabilities_{true, false};
  ProviderStatus status_{ProviderStatus::Kind::Ready, std::nullopt};
  std::vector<Asset> results;
  std::optional<AssetError> search_error;
  bool throws = false;
  Fetcher fetcher;
  AssetLicence licence_;
  mutable std::atomic<int> searches{0};
  mutable std::atomic<int> fetches{0};
};

// A fetcher that writes a 16-bit WAV of `frames` frames at `rate` as "original.wav" in the asset's folder.
inline FakeProvider::Fetcher wav_fetcher(double rate = 44100, std::size_t frames = 4410) {
  return
      [rate, frames](const Asset& asset, const std::filesystem::path& folder) -> Result<FetchedOriginal, AssetError> {
        return FetchedOriginal::create(asset, pcm16_wav(folder / "original.wav", 1, rate, frames, 0.5f));
      };
}

// A fetcher that writes the bytes as the named file in the asset's folder.
inline FakeProvider::Fetcher bytes_fetcher(std::string name, std::string bytes) {
  return [name, bytes](const Asset& asset, const std::filesystem::path& folder) -> Result<FetchedOriginal, AssetError> {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return FetchedOriginal::create(asset, folder / name);
  };
}

class LibraryRoot {
 public:
  explicit LibraryRoot(const std::string& name) : folder_(name) {}

  std::filesystem::path root() const { return folder_.path() / "library"; }
  const std::filesystem::path& folder() const { return folder_.path(); }

  // A library on the root with these providers, a clock reading `now` and its previews in the scratch folder.
  std::shared_ptr<AssetLibrary> open(std::vector<std::shared_ptr<AssetProvider>> providers) {
    AssetLibraryOptions options;
    options.providers = std::move(providers);
    options.previews = folder_.path() / "previews";
    options.clock = [this] { return now; };
    auto opened = AssetLibrary::create(root(), std::move(options));
    if (!opened) {
      ADD_FAILURE() << opened.error().to_string();
      return nullptr;
    }
    return std::move(opened).value();
  }

  Date now{800'000'000};

 private:
  testing_support::ScratchFolder folder_;
};

// A remote asset of the provider, as a search would list it.
inline Asset remote_asset(const std::string& provider, const std::string& provider_id, AssetKind kind,
                          const std::string& name) {
  Asset asset = Asset::create(provider, provider_id, kind, name);
  asset.added_at = Date{800'000'000};
  asset.updated_at = asset.added_at;
  return asset;
}

}  // namespace corvelin::testing_assets
