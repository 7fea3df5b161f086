#include "api/ops/resolve_media.h"

#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "api/service/engine_service.h"
#include "core/files/project_folder.h"
#include "core/files/resolving_symlinks.h"
#include "core/model/project.h"

namespace corvelin {
namespace {

// Where a path text leads on disk: standardised, links resolved, as far as the file exists.
std::filesystem::path real_place(const project_folder::ProjectFolder& folder, const std::string& text) {
  return resolving_symlinks(folder.url_for_path(text));
}

}  // namespace

Result<std::vector<MediaItem>, ServiceError> resolve_media(EngineService& service,
                                                           const std::vector<std::string>& references,
                                                           const Project& project) {
  const project_folder::ProjectFolder& folder = service.session()->folder();
  // The media files' places, looked up on disk only once a reference needs them.
  std::optional<std::vector<std::filesystem::path>> places;
  std::vector<MediaItem> items;
  for (const std::string& reference : references) {
    const MediaItem* item = project.media_item(reference);
    if (!item) {
      if (const Clip* clip = project.clip(reference))
        if (const MediaContent* media = clip->content.as_media()) item = project.media_item(media->mediaID);
    }
    if (!item && !reference.empty()) {
      if (!places) {
        places.emplace();
        for (const MediaItem& media : project.media) places->push_back(real_place(folder, media.path));
      }
      const std::filesystem::path wanted = real_place(folder, reference);
      for (std::size_t i = 0; i < places->size() && !item; ++i)
        if ((*places)[i] == wanted) item = &project.media[i];
    }
    if (!item) {
      return unexpected(ServiceError::create(
          ServiceErrorCode::notFound,
          fmt::format("No media with ID or path {}. `nimbrello media` lists them, and `nimbrello media --refresh` adds "
                      "new files in the folder.",
                      reference)));
    }
    items.push_back(*item);
  }
  return items;
}

}  // namespace corvelin
