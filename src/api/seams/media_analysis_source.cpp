/*
 * Answers analysis questions through two shared handles: results and settings come from the
 * facade, job requests and observers go to the jobs object. The state query is the one method that
 * consults both. Reports and the matte's origin take two steps, first finding the result file
 * through the facade, then reading a record from the folder that holds it. Settings are fetched
 * from the facade in each call that needs them rather than kept here.
 */
#include "api/seams/media_analysis_source.h"

#include <utility>

#include "api/seams/media_jobs.h"
#include "media/analysis/matte/matte_fallback.h"
#include "media/analysis/media_analysis.h"

namespace corvelin::seams {

namespace fs = std::filesystem;

// No method tests the handles for null, so both must be set.
MediaAnalysisSource::MediaAnalysisSource(std::shared_ptr<MediaAnalysis> analysis, std::shared_ptr<MediaJobs> jobs)
    : analysis_(std::move(analysis)), jobs_(std::move(jobs)) {}

std::optional<Transcript> MediaAnalysisSource::transcript(const MediaItem& item) { return analysis_->transcript(item); }

std::optional<Transcript> MediaAnalysisSource::raw_transcript(const MediaItem& item) {
  return analysis_->raw_transcript(item);
}

std::optional<Loudness> MediaAnalysisSource::loudness(const MediaItem& item) { return analysis_->loudness(item); }

bool MediaAnalysisSource::is_ready(AnalysisKind kind, const MediaItem& item) {
  // A miss under the denoise variant falls through instead of answering false; without the second
  // lookup a voice cached under the plain settings would look missing.
  if (kind == AnalysisKind::isolatedVoice &&
      analysis_->is_cached_with(kind, item, AnalysisSettings::denoise(analysis_->settings()))) {
    return true;
  }
  return analysis_->is_cached(kind, item);
}

std::vector<JobStatus> MediaAnalysisSource::jobs() { return jobs_->jobs(); }

std::uint64_t MediaAnalysisSource::observe_jobs(JobObserver observer) { return jobs_->observe(std::move(observer)); }

void MediaAnalysisSource::remove_jobs_observer(std::uint64_t id) { jobs_->remove_observer(id); }

void MediaAnalysisSource::request(AnalysisKind kind, const MediaItem& item, Qos qos) {
  jobs_->request(kind, item, qos);
}

void MediaAnalysisSource::request_needed(const Project& project) { jobs_->request_needed(project); }

std::vector<AnalysisNeedsNeed> MediaAnalysisSource::needs(const Project& project) {
  return AnalysisNeeds::needs(project, analysis_->settings());
}

bool MediaAnalysisSource::matte_model_missing() {
  // The store is asked only when the settings want the model, so with the model off the answer is
  // false without a look at the files.
  return analysis_->settings().matte_model && !analysis_->rvm_store().is_here();
}

std::optional<DenoiseReport> MediaAnalysisSource::denoise_report(const MediaItem& item) {
  const std::optional<render::DenoisedVoice> voice = analysis_->denoised_voice(item);
  if (!voice) return std::nullopt;
  // The report is found through the voice file's folder, so the two must stay side by side.
  return DenoiseReport::read(voice->path.parent_path());
}

std::optional<DereverbReport> MediaAnalysisSource::dereverb_report(const MediaItem& item) {
  const std::optional<render::DereverbedVoice> voice = analysis_->dereverbed_voice(item);
  if (!voice) return std::nullopt;
  return DereverbReport::read(voice->path.parent_path());
}

bool MediaAnalysisSource::matte_built_in(const MediaItem& item) {
  const std::optional<fs::path> matte = analysis_->matte_url(item);
  // The record is reached only through the matte's path, so a leftover record without its movie
  // answers false.
  return matte && MatteFallback::read(matte->parent_path()).has_value();
}

// The facade names a result file only while it is on disk, so a matte deleted after its entry was made is none.
std::optional<fs::path> MediaAnalysisSource::matte_path(const MediaItem& item) { return analysis_->matte_url(item); }

MediaAnalysisResultState MediaAnalysisSource::state(const AnalysisNeedsNeed& need, const MediaItem& item) {
  const std::optional<AnalysisSettings> settings = AnalysisNeedsNeed::settings(need, analysis_->settings());
  // The facade is asked first and its answer gives way only when it is "not started". A finished
  // result is thus never hidden by a queued job for the same item: ready plus queued gives ready.
  MediaAnalysisResultState answer = analysis_->state(need.kind, item, settings);
  if (answer.is<MediaAnalysisResultState::NotStarted>()) {
    if (std::optional<MediaAnalysisResultState> scheduled = jobs_->scheduled_state(need.kind, item)) {
      return std::move(*scheduled);
    }
  }
  return answer;
}

}  // namespace corvelin::seams
