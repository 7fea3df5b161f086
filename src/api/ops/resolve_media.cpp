/*
 * Finds the media item behind each reference, trying the cheapest reading first: a media ID, then
 * the ID of a clip, then a file path. An ID therefore wins over a path spelled the same way. The
 * first reference that matches nothing ends the whole request, and the items already found are
 * dropped.
 */
#include "api/ops/resolve_media.h"

#include <filesystem>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "api/service/engine_service.h"
#include "core/files/project_folder.h"
#include "core/files/resolving_symlinks.h"
#include "core/model/project.h"

namespace corvelin {
namespace {

// One media file's place: as written (absolute, standardised) and with its links resolved.
struct Place {
  std::filesystem::path standard;
  std::filesystem::path real;
};

Place place_of(const project_folder::ProjectFolder& folder, const std::string& text) {
  const std::filesystem::path absolute = folder.url_for_path(text);
  return {project_folder::standardized(absolute), resolving_symlinks(absolute)};
}

}  // namespace

Result<std::vector<MediaItem>, ServiceError> resolve_media(EngineService& service,
                                                           const std::vector<std::string>& references,
                                                           const Project& project) {
  const project_folder::ProjectFolder& folder = service.session()->folder();
  // The media files' places, looked up on disk only once a reference needs them.
  std::optional<std::vector<Place>> places;
  std::vector<MediaItem> items;
  std::set<std::string> taken;
  for (const std::string& reference : references) {
    const MediaItem* item = project.media_item(reference);
    // A clip without media, such as a text clip, leaves the item null, so its ID is next tried as
    // a path.
    if (!item) {
      if (const Clip* clip = project.clip(reference))
        if (const MediaContent* media = clip->content.as_media()) item = project.media_item(media->mediaID);
    }
    // An empty reference skips the path match and so ends as not found.
    if (!item && !reference.empty()) {
      // Built at most once per call and reused by later path references.
      if (!places) {
        places.emplace();
        for (const MediaItem& media : project.media) places->push_back(place_of(folder, media.path));
      }
      const Place wanted = place_of(folder, reference);
      for (std::size_t i = 0; i < places->size() && !item; ++i) {
        const Place& at = (*places)[i];
        // Places were added in the order of the project's media, so index i names the same file in
        // both; the first match wins.
        if (project.media[i].path == reference || at.standard == wanted.standard || at.real == wanted.real)
          item = &project.media[i];
      }
    }
    if (!item) {
      return unexpected(ServiceError::create(
          ServiceErrorCode::notFound,
          fmt::format("No media with ID or path {}. `nimbrello media` lists them, and `nimbrello media --refresh` adds "
                      "new files in the folder.",
                      reference)));
    }
    // Naming one file twice (its ID and its path, say) gives it once.
    if (taken.insert(item->id).second) items.push_back(*item);
  }
  return items;
}

}  // namespace corvelin
