#pragma once
// The one object through which the engine and the editor use the asset library: it owns the root folder, the
// catalogue, the registered providers in their order, the settings, the preview cache, the environment handed
// to providers, the normaliser's settings and the table of fetches in progress. Shared between threads by
// reference count; every operation may run on any thread.
//
// Locks: the provider table has one mutex, held only to read or change the table (the one provider call under
// it asks a new provider for its id); the fetch table has its own (see FetchQueue). Providers, the catalogue
// and the file system are always called without either.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset.h"
#include "assets/asset_error.h"
#include "assets/asset_licence.h"
#include "assets/asset_settings.h"
#include "assets/generation/quote_book.h"
#include "assets/import_folders/scan_queue.h"
#include "assets/library/fetch_queue.h"
#include "assets/library/project_credits.h"
#include "assets/library/provider_addresses.h"
#include "assets/library_folders/library_folders.h"
#include "assets/normalise/asset_normaliser.h"
#include "assets/provider/asset_provider.h"
#include "core/files/project_folder.h"
#include "core/result.h"
#include "core/time/date.h"

namespace corvelin {

class AssetCatalog;
class PreviewCache;
struct AssetQuery;
struct AssetPlacement;
struct Project;

// What the opener may supply; every absent field takes its default.
struct AssetLibraryOptions {
  std::optional<std::filesystem::path> previews;        // the caches folder's "AssetPreviews"
  std::optional<AssetSettings> settings;                // settings.json of the root
  std::optional<std::filesystem::path> shared_library;  // SharedLibrary::root_for the settings and root
  std::optional<std::vector<std::shared_ptr<AssetProvider>>> providers;  // the default providers
  WebProviderAddresses addresses;                                        // where the default web providers live
  std::optional<AssetNormaliserSettings> normaliser;  // ffmpeg as found here, 2048 px, fonts registered
  std::shared_ptr<HTTPTransport> transport;           // none: a new URLSessionTransport
  std::shared_ptr<SecretStore> secrets;               // none: the memory store in tests, else the key store
  DateClock clock = Date::clock();                    // dates updates, usage and the providers' clock
};

// One provider's answer to a search of several.
struct ProviderResults {
  std::string provider;
  std::vector<Asset> assets;
  std::optional<std::string> error;  // present when the provider couldn't be searched

  friend bool operator==(const ProviderResults&, const ProviderResults&) = default;
};

// What a generation made: one asset per take in the provider's order, and the provider's notes followed by one
// for each take that couldn't be normalised.
struct GenerationResult {
  std::vector<Asset> assets;
  std::vector<std::string> notes;
};

// Whether a provider in this status is searched and fetched: not for NeedsKey, Unavailable and Stub.
bool provider_blocked(const ProviderStatus& status);
// The status's message, else its word: "ready", "needsKey", "disabled", "limited", "stub".
std::string provider_status_reason(const ProviderStatus& status);

class AssetLibrary {
 public:
  // Opens or creates the library: of its folders only the root (and the catalogue's file) is made here.
  static Result<std::shared_ptr<AssetLibrary>, AssetError> create(const std::filesystem::path& root,
                                                                  AssetLibraryOptions options = {});
  // The shared support folder's "Assets".
  static std::filesystem::path default_root();
  // The nine default providers in their fixed order: shared, import, builtin, noto, iconify, svgl, fontsource,
  // pixabay, fal; the web ones at the addresses given.
  static std::vector<std::shared_ptr<AssetProvider>> default_providers(std::shared_ptr<AssetCatalog> catalog,
                                                                       const ProviderEnvironment& environment,
                                                                       const AssetSettings& settings,
                                                                       const std::filesystem::path& shared_library,
                                                                       const WebProviderAddresses& addresses = {});

  AssetLibrary(const AssetLibrary&) = delete;
  AssetLibrary& operator=(const AssetLibrary&) = delete;
  ~AssetLibrary();

  const std::filesystem::path& root() const { return root_; }
  const std::shared_ptr<AssetCatalog>& catalog() const { return catalog_; }
  const ProviderEnvironment& environment() const { return environment_; }
  PreviewCache& previews() const { return *previews_; }
  const AssetNormaliserSettings& normaliser() const { return normaliser_; }

  // Adds the provider under its id, or replaces the one registered under it, which keeps its place.
  void register_provider(std::shared_ptr<AssetProvider> provider);
  // Every registered provider, in the order of first registration.
  std::vector<std::shared_ptr<AssetProvider>> providers() const;
  // The provider registered under exactly this id (bytes compared).
  std::shared_ptr<AssetProvider> provider(std::string_view id) const;
  std::vector<ProviderInfo> provider_info() const;
  AssetSettings settings() const;
  // The library folder of the registered shared-library provider, else the root fixed at opening.
  std::filesystem::path shared_library() const;
  // The person chose another shared library folder: the shared-library provider serves it from now on, and
  // so does shared_library(). The catalogue learns its files at the next rescan.
  void move_shared_library(const std::filesystem::path& root);

  // The catalogue's own answers.
  Result<std::vector<Asset>, AssetError> search(const AssetQuery& query) const;
  Result<std::int64_t, AssetError> count(const AssetQuery& query) const;
  Result<std::optional<Asset>, AssetError> asset(std::string_view id) const;
  Result<std::optional<AssetLicence>, AssetError> licence(std::string_view id) const;

  // One provider's fresh results merged into the catalogue (its own results when the merge fails).
  Result<std::vector<Asset>, AssetError> search_provider(std::string_view id, const ProviderQuery& query) const;
  // Each chosen provider searched on its own thread, in registration order; never fails as a whole. Without
  // ids every searching, unblocked provider of the query's kinds is chosen; with ids those of them that are
  // registered, blocked ones included (their entries carry the reason).
  std::vector<ProviderResults> search_providers(
      const ProviderQuery& query, const std::optional<std::vector<std::string>>& ids = std::nullopt) const;

  // Makes the asset's files present once however many callers ask, and answers with the catalogue's record.
  Result<Asset, AssetError> fetch(const std::string& id) const;
  // Registers a fetched or generated original: records where it lies, normalises it, writes meta.json and the
  // catalogue row.
  Result<Asset, AssetError> finish(const FetchedOriginal& original, const std::string& id,
                                   const AssetProvider& provider, const std::filesystem::path& folder) const;
  // A generated take's first record: the asset written to the catalogue with the provider's licence for it.
  Result<void, AssetError> register_asset(const Asset& asset, const AssetProvider& provider) const;
  // A built-in sound, catalogued first when the catalogue doesn't know it yet.
  Result<Asset, AssetError> built_in_asset(const std::string& id) const;
  // Merges the starter content, its icons in the settings' icon colour now, into the catalogue; the merge's
  // answer.
  Result<std::vector<Asset>, AssetError> install_starter_content() const;
  // Scans the shared library folder when the provider "shared" and its folder exist; none otherwise.
  Result<std::optional<ImportScanReport>, AssetError> rescan_shared_library() const;
  // Fetches again the pinned shared assets among the report's changed ones; the ids that fetched.
  std::vector<std::string> refresh_changed_shared_files(const ImportScanReport& report) const;
  // For a file three levels down in the root's "shared" folder, the provider id its meta.json records.
  static std::optional<std::string> shared_original(const std::filesystem::path& file,
                                                    const std::filesystem::path& root);

  // The provider that serves a generation request: the named one, else the first generating one of its kind.
  Result<std::shared_ptr<AssetProvider>, AssetError> generator(const GenerationRequest& request,
                                                               const std::optional<std::string>& provider_id) const;
  // A charging provider's price for the request, kept in the quote book until it is spent.
  Result<GenerationQuote, AssetError> quote(const GenerationRequest& request,
                                            const std::optional<std::string>& provider_id) const;
  // Only for providers that don't charge.
  Result<GenerationResult, AssetError> generate(const GenerationRequest& request,
                                                const std::optional<std::string>& provider_id) const;
  // A charging provider needs the person's confirmation of a kept quote for this very request; the quote is
  // spent before anything is made. Each take becomes a catalogued asset in its own folder.
  Result<GenerationResult, AssetError> generate_confirmed(const GenerationRequest& request,
                                                          const std::optional<std::string>& provider_id,
                                                          const std::optional<QuoteConfirmation>& confirmation) const;
  QuoteBook quote_book() const;

  // The asset's folder and the address of one of its files.
  std::filesystem::path folder_for(const Asset& asset) const;
  std::optional<std::filesystem::path> url(const Asset& asset, AssetFileKind kind) const;

  // The credits of every library asset the project uses (usage rows, with the folder also checked for files
  // still present, and "asset:" clip tags), or of the given ids in order.
  Result<ProjectCredits, AssetError> credits(const Project& project,
                                             const project_folder::ProjectFolder* folder = nullptr) const;
  Result<ProjectCredits, AssetError> credits_for_assets(const std::vector<std::string>& ids) const;
  // The names quoted for a sentence: "a", "b" and "c".
  static std::string list(const std::vector<std::string>& names);

  // Places the asset into the project: fetched, copied into the project's folder (or referenced in the shared
  // library), its media item made and its use recorded.
  Result<AssetPlacement, AssetError> use_(const std::string& id, const project_folder::ProjectFolder& project,
                                          const std::string& project_id,
                                          const std::optional<std::string>& project_path = std::nullopt) const;

 private:
  struct LibraryState {
    std::vector<std::string> provider_order;
    AssetSettings settings;
    std::filesystem::path shared_library;
    std::map<std::string, std::shared_ptr<AssetProvider>, std::less<>> providers;
  };

  AssetLibrary() = default;

  Result<Asset, AssetError> fetch_work(const std::string& id) const;
  Result<Asset, AssetError> normalising_failed(Asset asset, const std::optional<std::filesystem::path>& staging,
                                               AssetError error) const;

  std::filesystem::path root_;
  std::unique_ptr<PreviewCache> previews_;
  ProviderEnvironment environment_;
  AssetNormaliserSettings normaliser_;
  std::shared_ptr<AssetCatalog> catalog_;
  DateClock clock_;
  mutable std::mutex state_mutex_;
  LibraryState state_;
  mutable FetchQueue fetches_;
};

}  // namespace corvelin
