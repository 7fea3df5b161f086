/*
 * Turns the speech of a media file into a stored transcript. run only supplies
 * transcript_engine_for; run_with does the work with whichever engine source it is given: get the
 * engine, transcribe, write. TRY leaves at the first failure, so nothing is written unless the
 * transcription succeeded.
 */
#include "media/analysis/transcript_job.h"

#include "core/files/media_io.h"
#include "media/io/facts/error_text.h"
#include "media/jobs/job_context.h"
#include "media/speech/parakeet_models.h"
#include "media/speech/transcript_engine.h"

namespace corvelin {

Result<void, MediaError> TranscriptJob::run(const std::filesystem::path& source, const AnalysisSettings& settings,
                                            const std::filesystem::path& folder, JobContext& context,
                                            std::optional<TimeRange> range, const ParakeetModels& models) {
  return run_with(transcript_engine_for, source, settings, folder, context, range, models);
}

Result<void, MediaError> TranscriptJob::run_with(const EngineSource& engines, const std::filesystem::path& source,
                                                 const AnalysisSettings& settings, const std::filesystem::path& folder,
                                                 JobContext& context, std::optional<TimeRange> range,
                                                 const ParakeetModels& models) {
  const std::unique_ptr<TranscriptEngine> engine = TRY(engines(settings.transcript_engine, models));
  const Transcript transcript = TRY(engine->transcribe(source, settings.locale, context, range));
  auto written = media_io::CacheJSON<Transcript>::write(transcript, folder / "transcript.json");
  // The write fails with a system error, not a MediaError, so it is converted here: a missing
  // folder gives "No such file or directory (os error 2)".
  if (!written) return unexpected(MediaError::failed(media_probe::strerror_numbered(written.error())));
  return {};
}

}  // namespace corvelin
