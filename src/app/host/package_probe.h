#pragma once
// The media prober the takeover and the intake describe a package's recorded files with: the engine's own,
// through the media-jobs service, its failure given as the sentence the person sees.

#include <memory>

#include "format/sv/sv_media_probing.h"

namespace corvelin::seams {
class MediaJobs;
}  // namespace corvelin::seams

namespace corvelin::app {

class PackageProbe final : public format::SVMediaProbing {
 public:
  explicit PackageProbe(std::shared_ptr<seams::MediaJobs> jobs) : jobs_(std::move(jobs)) {}

  Result<MediaItem, std::string> probe(const std::filesystem::path& file, const project_folder::ProjectFolder& folder,
                                       std::string_view media_id, MediaRole role) const override;

 private:
  std::shared_ptr<seams::MediaJobs> jobs_;
};

}  // namespace corvelin::app
