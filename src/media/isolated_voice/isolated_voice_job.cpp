#include "media/isolated_voice/isolated_voice_job.h"

namespace corvelin {

Result<void, MediaError> IsolatedVoiceJob::run(const std::filesystem::path& /*source*/, VoiceModel /*method*/,
                                               const std::filesystem::path& /*folder*/, JobContext& /*context*/,
                                               std::optional<TimeRange> /*range*/) {
  return unexpected(MediaError::failed("Isolating the voice isn't in this build yet."));
}

}  // namespace corvelin
