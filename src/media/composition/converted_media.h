#pragma once
// Before a composition is assembled: find the media in use whose picture this computer can't decode, record
// the codec on the project copy being assembled, and wait for converted copies, so that the assembly reads
// the converted copy instead of the file.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/files/project_folder.h"
#include "core/model/media_item.h"
#include "core/model/project.h"
#include "core/result.h"

namespace corvelin::render {

// The platform's conversion.
class ConvertedMediaSource {
 public:
  virtual ~ConvertedMediaSource() = default;
  // The name of the codec in the file that this computer can't decode; none when it decodes.
  virtual std::optional<std::string> undecodable_codec(const std::filesystem::path& file) = 0;
  // Success once the converted copy is there, or what went wrong.
  virtual Result<void, std::string> wait_for_converted(const MediaItem& media) = 0;
};

namespace converted_media {

// Marks the undecodable media of `project` that enabled clips on shown video tracks use and waits for their
// converted copies. Without a converter it changes nothing. Gives the warnings.
std::vector<std::string> prepare(Project& project, const project_folder::ProjectFolder& folder,
                                 ConvertedMediaSource* converter);

}  // namespace converted_media

}  // namespace corvelin::render
