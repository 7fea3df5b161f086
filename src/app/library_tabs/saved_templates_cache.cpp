/*
 * Keeps the last read of the saved groups together with the link, folder and time it was made for,
 * and reads again as soon as one of them no longer fits.
 */
#include "app/library_tabs/saved_templates_cache.h"

#include "app/library_tabs/sources.h"
#include "core/kit/kit.h"
#include "core/model/project.h"

namespace corvelin::app::library_tabs {

namespace {

// The link's stored text: any change to it, the version above all, can change the kit's group.
std::optional<std::string> kit_link(const Project& project) {
  const auto found = project.metadata.find(std::string(kKitMetadataKey));
  if (found == project.metadata.end()) return std::nullopt;
  return found->second;
}

}  // namespace

const std::vector<SavedGroup>& SavedTemplatesCache::groups(const Project& project,
                                                           const std::optional<std::filesystem::path>& kit_folder,
                                                           Clock::time_point now) {
  std::optional<std::string> link = kit_link(project);
  // A read at 0 ms serves 999 ms but not 1000 ms. The test for an earlier clock comes before the
  // subtraction, since a negative age would otherwise pass as young.
  const bool fresh = !stale_ && read_at_ && now >= *read_at_ && now - *read_at_ < kRecheck && link == kit_link_ &&
                     kit_folder == kit_folder_;
  if (fresh) return groups_;
  groups_ = saved_template_groups(project, kit_folder);
  kit_link_ = std::move(link);
  kit_folder_ = kit_folder;
  read_at_ = now;
  stale_ = false;
  ++reads_;
  return groups_;
}

}  // namespace corvelin::app::library_tabs
