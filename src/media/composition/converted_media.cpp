/*
 * Works in two passes: it first gathers the media ids that enabled clips on shown video tracks
 * use, then walks the project's media and handles the videos among them. A failed conversion adds
 * a warning and the walk goes on, with the codec still recorded on the item.
 */
#include "media/composition/converted_media.h"

#include <set>
#include <string_view>

#include <fmt/format.h>

namespace corvelin::render::converted_media {

std::vector<std::string> prepare(Project& project, const project_folder::ProjectFolder& folder,
                                 ConvertedMediaSource* converter) {
  std::vector<std::string> warnings;
  if (!converter) return warnings;
  std::set<std::string, std::less<>> in_use;
  for (const Track& track : project.videoTracks) {
    if (track.hidden) continue;
    for (const Clip& clip : track.clips) {
      if (const MediaContent* media = clip.content.as_media(); media && clip.enabled) in_use.insert(media->mediaID);
    }
  }
  for (MediaItem& item : project.media) {
    if (!in_use.contains(item.id) || item.kind != MediaKind::video || !item.hasVideo) continue;
    // An item that already names its codec isn't probed again, but its converted copy is still
    // waited for.
    if (!item.undecodableCodec) {
      std::optional<std::string> codec = converter->undecodable_codec(folder.url_for_path(item.path));
      if (!codec) continue;
      item.undecodableCodec = std::move(codec);
    }
    if (const Result<void, std::string> waited = converter->wait_for_converted(item); !waited) {
      warnings.push_back(fmt::format("Couldn't convert {}: {}", item.path, waited.error()));
    }
  }
  return warnings;
}

}  // namespace corvelin::render::converted_media
