/*
 * Finds a media item's file through the session's folder, checks that it exists, and only then has
 * the session's jobs load its sound.
 */
#include "api/media_jobs/sound_sync_jobs.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "api/service/engine_service.h"

namespace corvelin::media_jobs {

Result<seams::SoundSyncRecording, ServiceError> load_sound(EngineService& service, const MediaItem& item) {
  const std::filesystem::path file = service.session()->folder().url(item);
  // A path that can't be examined counts as missing too.
  std::error_code error;
  (void)std::filesystem::status(file, error);
  if (error || !std::filesystem::exists(file, error))
    return unexpected(ServiceError::create(
        ServiceErrorCode::notFound, fmt::format("{} is missing. nimbrello relink finds moved files.", item.path)));
  auto loaded = service.session()->jobs()->sound_sync_load(file);
  if (!loaded) {
    // Only an invalid error is reworded with the item's path; other errors are passed on as they
    // came.
    if (loaded.error().code == word_of(ServiceErrorCode::invalid))
      return unexpected(
          ServiceError::create(ServiceErrorCode::invalid,
                               fmt::format("Couldn't read the sound of {}: {}", item.path, loaded.error().message)));
    return unexpected(std::move(loaded.error()));
  }
  return std::move(*loaded);
}

}  // namespace corvelin::media_jobs
