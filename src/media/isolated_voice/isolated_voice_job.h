#pragma once
// The isolated voice of a media item: "voice.caf" in a cache entry's folder, made by the clean-up the settings'
// voice model names (voice isolation, the DeepFilterNet3 denoiser, or WPE de-reverb with or without denoise).

#include <filesystem>
#include <optional>

#include "core/result.h"
#include "core/time/time_range.h"
#include "media/analysis_model/analysis_settings.h"
#include "media/io/facts/media_error.h"

namespace corvelin {

class JobContext;

struct IsolatedVoiceJob {
  // Writes "voice.caf" for `range` of the source (the whole file without one) into `folder`. None of the voice
  // clean-ups is in this build yet: every method fails with a sentence saying so.
  static Result<void, MediaError> run(const std::filesystem::path& source, VoiceModel method,
                                      const std::filesystem::path& folder, JobContext& context,
                                      std::optional<TimeRange> range);
};

}  // namespace corvelin
