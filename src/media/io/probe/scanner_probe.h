#pragma once
// The entry points through which the system learns what a media file is: the probe of a path, the copy of a
// probe onto a media item, and a new media item made from a file.

#include <filesystem>
#include <string>

#include "core/files/project_folder.h"
#include "core/model/media_item.h"
#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/io/facts/media_probe.h"

namespace corvelin::media_probe {

// The kind the path's extension names is tested first ("not a media file"), then that the file exists ("the
// file is missing"); a still goes to the still probe, anything else to the movie probe.
Result<MediaProbe, MediaError> probe(const std::filesystem::path& path);

// Copies the probe's facts onto the item; its creation date, frame count and camera flag are not kept there.
void apply(const MediaProbe& probe, MediaItem& item);

// Whether the file's video can be decoded here.
bool is_decodable(const std::filesystem::path& path);

}  // namespace corvelin::media_probe

namespace corvelin::av::scanner_probe {

// A new media item for the file: probed, its path in the folder's stored form, `role` given, fingerprinted.
Result<MediaItem, MediaError> probe_with_role(const std::filesystem::path& file,
                                              const project_folder::ProjectFolder& folder, std::string id,
                                              MediaRole role);

// Probing a file into a media item, as a seam the engine and the application implement.
class MediaProbing {
 public:
  virtual ~MediaProbing() = default;
  virtual Result<MediaItem, MediaError> probe(const std::filesystem::path& file,
                                              const project_folder::ProjectFolder& folder, std::string id,
                                              MediaRole role) = 0;
};

}  // namespace corvelin::av::scanner_probe
