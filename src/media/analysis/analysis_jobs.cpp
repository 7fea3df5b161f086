/*
 * Chooses the job for each kind of analysis and wraps a run so that only a complete result reaches
 * the cache. The work object calls its runner, which may be the dispatcher here, with a pending
 * folder from the cache, then commits or discards that folder. The versions returned here are
 * stored with each committed entry. The fingerprint is compared on both sides of the run, so a
 * result made while the file was being replaced is not published.
 */
#include "media/analysis/analysis_jobs.h"

#include <fmt/format.h>

#include "core/files/fingerprint.h"
#include "media/analysis/analysis_cache.h"
#include "media/analysis/loudness_job.h"
#include "media/analysis/matte/matte_job.h"
#include "media/analysis/thumbnail_job.h"
#include "media/analysis/transcript_job.h"
#include "media/analysis/waveform_job.h"
#include "media/isolated_voice/isolated_voice_job.h"
#include "media/jobs/job_context.h"

namespace corvelin {

namespace {

// A kind whose job this build does not have, with the tag of the work that will bring it.
MediaError not_in_this_build(std::string_view missing, std::string_view tag) {
  return MediaError::failed(fmt::format("{} isn't in this build yet ({}).", missing, tag));
}

}  // namespace

// Raise a kind's number whenever its job writes different results for the same input; otherwise
// entries made the old way keep being found.
std::int64_t AnalysisJobs::version(AnalysisKind kind) {
  switch (kind) {
    case AnalysisKind::thumbnails: return 1;
    case AnalysisKind::waveform: return 1;
    case AnalysisKind::loudness: return 2;
    case AnalysisKind::proxy: return 3;
    case AnalysisKind::transcript: return 1;
    case AnalysisKind::matte: return 2;
    case AnalysisKind::isolatedVoice: return 1;
    case AnalysisKind::converted: return 1;
  }
  // Reached only by a value outside the enumeration. Leaving out a default case lets compilers
  // warn when a new kind has no version.
  return 1;
}

Result<void, MediaError> AnalysisJobs::run(AnalysisKind kind, const std::filesystem::path& source,
                                           const MediaItem& item, const AnalysisSettings& settings,
                                           const std::filesystem::path& folder, JobContext& context,
                                           std::optional<TimeRange> range, const ParakeetModels& models,
                                           const RVMModelStore& store) {
  switch (kind) {
    case AnalysisKind::thumbnails:
      return ThumbnailJob::run(source, item.kind, settings.thumbnail_width, folder, context,
                               settings.thumbnail_interval, range);
    case AnalysisKind::waveform: return WaveformJob::run(source, settings.waveform_rate, folder, context, range);
    case AnalysisKind::loudness: return LoudnessJob::run(source, folder, context, range);
    case AnalysisKind::proxy: return unexpected(not_in_this_build("Making proxies", "T4b"));
    case AnalysisKind::transcript: return TranscriptJob::run(source, settings, folder, context, range, models);
    case AnalysisKind::matte:
      return matte_job::run(source, settings, folder, context, range,
                            MatteJobOptions{.store = store, .workers = 4, .independent_frames = false});
    case AnalysisKind::isolatedVoice:
      return IsolatedVoiceJob::run(source, settings.voice_model, folder, context, range);
    case AnalysisKind::converted:
      return unexpected(not_in_this_build("Converting video this computer can't decode", "T7"));
  }
  return unexpected(MediaError::failed("Unknown analysis kind"));
}

Result<void, MediaError> AnalysisJobWork::perform(JobContext& context) const {
  // A fingerprint that doesn't parse leaves this empty, and the check below then reports the file
  // as changed.
  const std::optional<fingerprint::Fingerprint> expected = fingerprint::Fingerprint::parse(fingerprint);
  const auto unchanged = [&] {
    if (!expected) return false;
    const auto now = fingerprint::FileStat::of(item_file);
    // Compares size and date without reading the content. A file whose facts can't be obtained
    // counts as changed.
    return now && now->size == expected->size && now->modified == expected->modified;
  };
  // Checked before the cache entry is begun, so this early return has nothing to discard.
  if (!unchanged()) return unexpected(MediaError::file_changed(item.path));

  const AnalysisCachePending pending = TRY(cache->begin(kind, key));
  // The steps sit in a lambda so that an early return from TRY ends up in outcome, rather than
  // leaving perform before the pending entry is discarded.
  Result<void, MediaError> outcome = [&]() -> Result<void, MediaError> {
    TRY(runner(kind, source, item, settings, pending.folder, context, std::nullopt, models, store));
    // Catches a cancellation that arrived while the job was finishing, even if the job itself
    // reported success.
    TRY(context.check_cancellation());
    if (!unchanged()) return unexpected(MediaError::file_changed(item.path));
    // A rebuilt result (a matte made again once the model came) replaces the stale entry of its key.
    if (cache->contains(kind, key)) cache->remove(kind, key);
    TRY(cache->commit(pending, fingerprint, AnalysisJobs::version(kind), canonical_settings, item.path));
    return {};
  }();
  if (!outcome) cache->discard(pending);
  return outcome;
}

}  // namespace corvelin
