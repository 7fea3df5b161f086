#pragma once
// A project's media item's sound, loaded through the project's media jobs for lining files up by sound:
// refused before anything is decoded when the file is missing, and with the item's path when it can't be read.

#include "api/errors/service_error.h"
#include "api/seams/media_jobs.h"
#include "core/model/media_item.h"
#include "core/result.h"

namespace corvelin {
class EngineService;
}

namespace corvelin::media_jobs {

Result<seams::SoundSyncRecording, ServiceError> load_sound(EngineService& service, const MediaItem& item);

}  // namespace corvelin::media_jobs
