/*
 * Opens an asset library and answers the simpler questions about it. Opening goes in order of
 * dependence: the root folder, the catalogue inside it, the settings, the transport and secrets,
 * the environment built from these, and last the providers. From then on the provider table, the
 * settings and the shared folder's path form one state behind state_mutex_; readers copy what they
 * need out of it and use the providers after letting go. Searches, counts, assets and licences
 * come straight from the catalogue, without that mutex.
 */
#include "assets/library/asset_library.h"

#include <system_error>

#include "assets/asset_library_root.h"
#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/catalog_search.h"
#include "assets/http/http_transport.h"
#include "assets/import_folders/import_folder_provider.h"
#include "assets/import_folders/shared_library_provider.h"
#include "assets/keys/keychain_secret_store.h"
#include "assets/keys/memory_secret_store.h"
#include "assets/library/placement.h"
#include "assets/preview_cache/preview_cache.h"
#include "assets/providers/built_in_sounds_provider.h"
#include "assets/providers/fal/fal_provider.h"
#include "assets/providers/fontsource_provider.h"
#include "assets/providers/iconify_provider.h"
#include "assets/providers/noto_emoji_provider.h"
#include "assets/providers/pixabay_provider.h"
#include "assets/providers/svgl_provider.h"
#include "assets/shared_library.h"
#include "core/files/suite_names.h"

namespace corvelin {
namespace fs = std::filesystem;
using project_folder::standardized;

bool provider_blocked(const ProviderStatus& status) {
  switch (status.kind) {
    case ProviderStatus::Kind::NeedsKey:
    case ProviderStatus::Kind::Unavailable:
    case ProviderStatus::Kind::Stub: return true;
    case ProviderStatus::Kind::Ready:
    // A rejected key doesn't block, unlike a missing one, so such a provider is still tried.
    case ProviderStatus::Kind::KeyRejected: return false;
  }
  // Reached only by a value outside the enumerators, which counts as blocked.
  return true;
}

std::string provider_status_reason(const ProviderStatus& status) {
  if (status.message) return *status.message;
  switch (status.kind) {
    case ProviderStatus::Kind::Ready: return "ready";
    case ProviderStatus::Kind::NeedsKey: return "needsKey";
    case ProviderStatus::Kind::Unavailable: return "disabled";
    case ProviderStatus::Kind::KeyRejected: return "limited";
    case ProviderStatus::Kind::Stub: return "stub";
  }
  return "stub";
}

// Defined here because the header only declares PreviewCache, and destroying the unique_ptr to it
// needs the complete type.
AssetLibrary::~AssetLibrary() = default;

fs::path AssetLibrary::default_root() { return SuiteNames::support("Assets"); }

std::vector<std::shared_ptr<AssetProvider>> AssetLibrary::default_providers(std::shared_ptr<AssetCatalog> catalog,
                                                                            const ProviderEnvironment& environment,
                                                                            const AssetSettings& settings,
                                                                            const fs::path& shared_library,
                                                                            const WebProviderAddresses& addresses) {
  FalTiming fal_timing;
  fal_timing.poll_interval = 2;
  fal_timing.image_limit = 300;
  fal_timing.video_limit = 1200;
  // create registers the list from front to back, so this order becomes the order of providers().
  // Only the first two are given the catalogue; the web ones get the environment and their
  // address.
  return {
      SharedLibraryProvider::create(catalog, shared_library),
      ImportFolderProvider::create(catalog),
      std::make_shared<BuiltInSoundsProvider>(),
      NotoEmojiProvider::create(environment, addresses.noto),
      IconifyProvider::create(environment, settings.icon_colour, addresses.iconify),
      SVGLProvider::create(environment, addresses.svgl),
      FontsourceProvider::create(environment, addresses.fontsource),
      PixabayProvider::create(environment, addresses.pixabay),
      FalProvider::create(environment, std::move(fal_timing), addresses.fal),
  };
}

Result<std::shared_ptr<AssetLibrary>, AssetError> AssetLibrary::create(const fs::path& given_root,
                                                                       AssetLibraryOptions options) {
  // Comes before anything touches the disk, so a refused root isn't created.
  if (auto refusal = asset_library::refusing_the_real_library(given_root)) return unexpected(std::move(*refusal));
  std::error_code error;
  fs::create_directories(given_root, error);
  // A folder that already exists sets no error, so opening an existing library passes here too.
  if (error) return unexpected(asset_library::database_or_io(error));

  // The constructor is private, which rules out make_shared. Until the return no other thread can
  // reach the object, so its state is filled below without the mutex.
  std::shared_ptr<AssetLibrary> library(new AssetLibrary());
  library->root_ = standardized(given_root);
  library->clock_ = options.clock ? options.clock : Date::clock();
  auto catalog = AssetCatalog::create(library->root_ / "catalog.sqlite", library->clock_);
  if (!catalog) return unexpected(std::move(catalog).error());
  library->catalog_ = std::move(catalog).value();

  // Settings from the caller replace the stored ones whole; the root's are then not loaded.
  AssetSettings settings = options.settings ? std::move(*options.settings) : AssetSettings::load(library->root_);
  const fs::path shared = standardized(options.shared_library ? *options.shared_library
                                                              : SharedLibrary::root_for(settings, library->root_));
  std::shared_ptr<HTTPTransport> transport =
      options.transport ? std::move(options.transport) : std::shared_ptr<HTTPTransport>(URLSessionTransport::create());
  std::shared_ptr<SecretStore> secrets = std::move(options.secrets);
  if (!secrets) {
    // Asked only when the caller gave no store, so a test run doesn't fall back to the keychain.
    if (asset_library::is_test_process())
      secrets = std::make_shared<MemorySecretStore>();
    else
      secrets = std::make_shared<KeychainSecretStore>();
  }
  // Must be filled before default_providers runs, which builds the web providers from it. The
  // preview cache below shares the same transport.
  library->environment_ = ProviderEnvironment{library->root_ / "cache" / "http", library->root_ / "providers",
                                              transport, std::move(secrets), library->clock_};
  const fs::path previews = options.previews ? *options.previews : SuiteNames::caches("AssetPreviews");
  library->previews_ = std::make_unique<PreviewCache>(previews, transport, settings.preview_cache_limit);

  // A given list replaces the defaults entirely, even when it is empty.
  std::vector<std::shared_ptr<AssetProvider>> providers =
      options.providers
          ? std::move(*options.providers)
          : default_providers(library->catalog_, library->environment_, settings, shared, options.addresses);
  if (options.normaliser) {
    library->normaliser_ = std::move(*options.normaliser);
  } else {
    library->normaliser_.ffmpeg = av::ffmpeg::FFmpeg::locate_here();
  }
  // Moved only now, because the preview limit and the default providers above still read the local
  // settings.
  library->state_.settings = std::move(settings);
  library->state_.shared_library = shared;
  for (auto& provider : providers) library->register_provider(std::move(provider));
  return library;
}

void AssetLibrary::register_provider(std::shared_ptr<AssetProvider> provider) {
  if (!provider) return;
  // Declared before the guard and so destroyed after it: if this was the last reference, the old
  // provider's destructor runs with the mutex free.
  std::shared_ptr<AssetProvider> replaced;  // released after the lock
  std::lock_guard lock(state_mutex_);
  std::string id = provider->id();
  auto found = state_.providers.find(id);
  if (found == state_.providers.end()) {
    // The id is copied here before the next line moves it into the map. Replacing skips this step:
    // with "a", "b" registered, a new "a" leaves the order "a", "b".
    state_.provider_order.push_back(id);
    state_.providers.emplace(std::move(id), std::move(provider));
  } else {
    replaced = std::exchange(found->second, std::move(provider));
  }
}

std::vector<std::shared_ptr<AssetProvider>> AssetLibrary::providers() const {
  std::lock_guard lock(state_mutex_);
  std::vector<std::shared_ptr<AssetProvider>> listed;
  listed.reserve(state_.provider_order.size());
  // The map sorts by id, so the registration order has to come from this separate list.
  for (const std::string& id : state_.provider_order) {
    if (auto found = state_.providers.find(id); found != state_.providers.end()) listed.push_back(found->second);
  }
  return listed;
}

std::shared_ptr<AssetProvider> AssetLibrary::provider(std::string_view id) const {
  std::lock_guard lock(state_mutex_);
  auto found = state_.providers.find(id);
  return found == state_.providers.end() ? nullptr : found->second;
}

std::vector<ProviderInfo> AssetLibrary::provider_info() const {
  std::vector<ProviderInfo> infos;
  // The loop runs over a copied list, so info() is called without the mutex, and a provider
  // replaced meanwhile stays alive until the loop ends.
  for (const auto& provider : providers()) infos.push_back(provider->info());
  return infos;
}

AssetSettings AssetLibrary::settings() const {
  std::lock_guard lock(state_mutex_);
  return state_.settings;
}

fs::path AssetLibrary::shared_library() const {
  // provider() takes the mutex itself and it isn't recursive, so the lock below must come after
  // this call. The provider's own answer wins; the stored path serves when none is registered
  // under the id or it isn't a shared library.
  if (auto shared = provider(SharedLibraryProvider::kId)) {
    if (const SharedLibraryProvider* library = shared->as_shared_library()) return library->library();
  }
  std::lock_guard lock(state_mutex_);
  return state_.shared_library;
}

void AssetLibrary::move_shared_library(const fs::path& root) {
  const fs::path moved = standardized(root);
  if (auto shared = provider(SharedLibraryProvider::kId)) {
    if (const SharedLibraryProvider* library = shared->as_shared_library()) library->move_to(moved);
  }
  std::lock_guard lock(state_mutex_);
  // Kept in step with the provider, so that shared_library() gives the new folder even when no
  // provider can answer for it.
  state_.shared_library = moved;
}

Result<std::vector<Asset>, AssetError> AssetLibrary::search(const AssetQuery& query) const {
  return catalog_->search(query);
}

Result<std::int64_t, AssetError> AssetLibrary::count(const AssetQuery& query) const { return catalog_->count(query); }

Result<std::optional<Asset>, AssetError> AssetLibrary::asset(std::string_view id) const { return catalog_->asset(id); }

Result<std::optional<AssetLicence>, AssetError> AssetLibrary::licence(std::string_view id) const {
  return catalog_->licence_for(id);
}

fs::path AssetLibrary::folder_for(const Asset& asset) const {
  // The path follows from the root, the provider and the provider's own id for the asset, not from
  // the catalogue id.
  return library_folders::folder_for(root_, asset.provider, asset.provider_id);
}

std::optional<fs::path> AssetLibrary::url(const Asset& asset, AssetFileKind kind) const {
  return library_folders::url(root_, asset, kind);
}

}  // namespace corvelin
