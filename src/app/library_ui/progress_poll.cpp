/*
 * Asks the library's fal provider, if it has one, for its takes' progress.
 */
#include "app/library_ui/progress_poll.h"

#include "assets/library/asset_library.h"
#include "assets/provider/asset_provider.h"
#include "assets/providers/fal/fal_provider.h"

namespace corvelin::app::generate_jobs {

std::vector<TakeProgress> progress_of(const std::shared_ptr<AssetLibrary>& library) {
  // Looked up afresh at each reading; `library` itself must not be null.
  const std::shared_ptr<AssetProvider> fal = library->provider(FalProvider::kId);
  return fal ? fal->generation_progress() : std::vector<TakeProgress>{};
}

}  // namespace corvelin::app::generate_jobs
