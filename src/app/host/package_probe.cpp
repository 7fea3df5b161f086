/*
 * Forwards a probe to the jobs object the prober holds, giving it the media id as a string of its
 * own, and reduces a failure to its text.
 */
#include "app/host/package_probe.h"

#include "api/seams/media_jobs.h"

namespace corvelin::app {

Result<MediaItem, std::string> PackageProbe::probe(const std::filesystem::path& file,
                                                   const project_folder::ProjectFolder& folder,
                                                   std::string_view media_id, MediaRole role) const {
  auto item = jobs_->probe(file, folder, std::string(media_id), role);
  if (!item) return unexpected(item.error().text());
  return std::move(*item);
}

}  // namespace corvelin::app
