#pragma once
// For tests: how the editor opens an asset library of no providers in a folder of the test's, its keys kept
// in the given store, so that nothing is asked of the network or the desktop's key store.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/library_ui/online_library_slot.h"
#include "assets/keys/secret_store.h"
#include "assets/library/asset_library.h"

namespace corvelin::app::library_view::testing {

inline AssetLibraryOpening offline_library(std::filesystem::path root, std::shared_ptr<corvelin::SecretStore> store) {
  return [root = std::move(root), store = std::move(store)]() -> Result<std::shared_ptr<AssetLibrary>, std::string> {
    AssetLibraryOptions options;
    options.providers = std::vector<std::shared_ptr<AssetProvider>>{};
    options.previews = root / "previews";
    options.secrets = store;
    auto opened = AssetLibrary::create(root / "library", std::move(options));
    if (!opened) return unexpected(opened.error().to_string());
    return std::move(opened).value();
  };
}

}  // namespace corvelin::app::library_view::testing
