#include "core/editing/alternates.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <string_view>

namespace corvelin::Alternates {

std::optional<std::string> problem(const Project& project, const Clip& clip, bool on_video_track) {
  if (clip.alternates.empty()) return std::nullopt;
  const MediaContent* media = clip.content.as_media();
  if (!media) return fmt::format("Clip {} has alternates but doesn't play a file.", clip.id);
  if (!on_video_track) return fmt::format("Clip {} is sound; only a picture has alternates.", clip.id);
  std::set<std::string_view> media_ids;
  for (const auto& item : project.media) media_ids.insert(item.id);
  for (const auto& alternate : clip.alternates) {
    if (!media_ids.contains(alternate)) {
      return fmt::format("Clip {}'s alternate {} is missing media.", clip.id, alternate);
    }
  }
  if (std::find(clip.alternates.begin(), clip.alternates.end(), media->mediaID) == clip.alternates.end()) {
    return fmt::format("Clip {} plays {}, which isn't among its alternates.", clip.id, media->mediaID);
  }
  return std::nullopt;
}

}  // namespace corvelin::Alternates
