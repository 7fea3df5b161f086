#pragma once
// The transcript of a media item's speech, made by the engine the settings name and stored as
// "transcript.json" in a cache entry's folder, as the engine made it (word fixes apply when it is read).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/result.h"
#include "core/time/time_range.h"
#include "media/analysis_model/analysis_settings.h"
#include "media/io/facts/media_error.h"

namespace corvelin {

class JobContext;
class TranscriptEngine;
class ParakeetModels;

struct TranscriptJob {
  // Where the job gets its engine: transcript_engine_for, or a stand-in in tests.
  using EngineSource =
      std::function<Result<std::unique_ptr<TranscriptEngine>, MediaError>(TranscriptEngineKind, const ParakeetModels&)>;

  // Gets the engine of the settings' kind (its refusal comes back before any work), transcribes in the
  // settings' locale and writes the transcript; the engine's errors come back unchanged, a failed write as
  // Failed with the system's text and its number. The engine is let go when the job ends, however it ends.
  static Result<void, MediaError> run(const std::filesystem::path& source, const AnalysisSettings& settings,
                                      const std::filesystem::path& folder, JobContext& context,
                                      std::optional<TimeRange> range, const ParakeetModels& models);
  static Result<void, MediaError> run_with(const EngineSource& engines, const std::filesystem::path& source,
                                           const AnalysisSettings& settings, const std::filesystem::path& folder,
                                           JobContext& context, std::optional<TimeRange> range,
                                           const ParakeetModels& models);
};

}  // namespace corvelin
