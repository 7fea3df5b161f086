#pragma once
// The media prober as the import uses it: a recorded file becomes a media item with the id and role the
// import chose. The prober lives with the media code; it is handed in through this interface.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/files/project_folder.h"
#include "core/model/media_item.h"
#include "core/result.h"

namespace corvelin::format {

class SVMediaProbing {
 public:
  virtual ~SVMediaProbing() = default;

  // The item describing the file, carrying the given id and role, its path stored against the folder;
  // the prober's message when the file cannot be read.
  virtual Result<MediaItem, std::string> probe(const std::filesystem::path& file,
                                               const project_folder::ProjectFolder& folder, std::string_view media_id,
                                               MediaRole role) const = 0;
};

}  // namespace corvelin::format
