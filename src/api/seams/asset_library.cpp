#include "api/seams/asset_library.h"

#include <mutex>
#include <utility>

namespace corvelin::seams {
namespace {

struct Opener {
  std::mutex mutex;
  AssetLibraryOpener open;
};

Opener& opener() {
  static Opener instance;
  return instance;
}

}  // namespace

AssetLibraryOpener set_standard_asset_library_opener(AssetLibraryOpener open) {
  std::lock_guard guard(opener().mutex);
  return std::exchange(opener().open, std::move(open));
}

Result<std::shared_ptr<AssetLibrary>, ServiceError> open_standard_asset_library() {
  AssetLibraryOpener open;
  {
    std::lock_guard guard(opener().mutex);
    open = opener().open;
  }
  // The asset service installs the opener as it loads; only a program linked without it has none.
  if (!open)
    return unexpected(ServiceError::create(ServiceErrorCode::unavailable, "No asset library can be opened here."));
  return open();
}

}  // namespace corvelin::seams
