#pragma once
// For the online tabs' tests: tiles made by hand, and an asset library on a scratch root whose Pixabay provider
// (with a memory key store, switches of its own and waits that return at once) talks to a loopback service.

#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/library_tabs/online/online_search.h"
#include "assets/keys/memory_secret_store.h"
#include "assets/library/asset_library.h"
#include "assets/providers/pixabay_provider.h"
#include "assets/providers/testing/loopback_service.h"

namespace corvelin::app::library_tabs::online {

// Failures name the answer and its note rather than its bytes.
inline void PrintTo(const Answer& answer, std::ostream* out) {
  *out << answer.word() << " " << Answer::note(answer, "{name}").value_or("");
}
inline void PrintTo(const ProviderResult& result, std::ostream* out) {
  *out << result.name << ": ";
  PrintTo(result.answer, out);
}

namespace testing {

// A remote asset of the id's provider, named after its own id.
inline Tile tile(const std::string& id, AssetKind kind) {
  const auto parts = Asset::parse_id(id).value();
  Asset asset = Asset::create(parts.first, parts.second, kind, parts.second);
  asset.added_at = Date{800'000'000};
  asset.updated_at = asset.added_at;
  return Tile{std::move(asset), provider_name(parts.first)};
}

struct OnlineLibrary : testing_support::ProviderBench {
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  std::shared_ptr<AssetLibrary> library;

  // Pixabay at the loopback service, or at `base` when one is given.
  explicit OnlineLibrary(const std::string& name, const std::string& base = "") : ProviderBench(name) {
    ProviderEnvironment with_key = environment();
    with_key.secrets = secrets;
    auto pixabay =
        PixabayProvider::create(with_key, PixabayAddresses::at(base.empty() ? service.base() : base), pacing());
    AssetLibraryOptions options;
    options.providers = std::vector<std::shared_ptr<AssetProvider>>{pixabay};
    options.previews = folder / "previews";
    options.secrets = secrets;
    options.transport = with_key.transport;
    auto opened = AssetLibrary::create(folder / "library", std::move(options));
    if (!opened) {
      ADD_FAILURE() << opened.error().to_string();
      return;
    }
    library = std::move(opened).value();
  }
};

}  // namespace testing
}  // namespace corvelin::app::library_tabs::online
