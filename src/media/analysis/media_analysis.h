#pragma once
// The one door to the analysis of a project's media. Every analysis is keyed by the file's fingerprint, its kind,
// the kind's algorithm version and the canonical text of the settings that shape it, so a result is found again as
// long as the file and those settings are unchanged; a job is named by its kind and key, so a request made twice
// runs once. States come from the cache and the facade's own scheduler; missing analyses become jobs; results
// come from the cache's entries. The facade is also the render plan's source of analysis assets.
//
// Any thread may call it. States and results are asked many times a second, so they read no file contents once a
// file's fingerprint is known: the content hash runs once per file size and date.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/fingerprint.h"
#include "core/files/project_folder.h"
#include "core/model/media_item.h"
#include "core/result.h"
#include "media/analysis/analysis_jobs.h"
#include "media/analysis/analysis_result_state.h"
#include "media/analysis/waveform_job.h"
#include "media/analysis_model/analysis_results.h"
#include "media/analysis_model/analysis_settings.h"
#include "media/analysis_model/analysis_types.h"
#include "media/jobs/job_scheduler.h"
#include "media/jobs/model_store.h"
#include "media/jobs/thread_class.h"
#include "media/plan/render_assets.h"
#include "media/speech/parakeet_models.h"

namespace corvelin {

class AnalysisCache;
struct Project;

// A picture analysis of an undecodable video, waiting for the video's converted copy.
struct WaitingRequest {
  MediaItem item;
  std::optional<AnalysisSettings> settings;  // none: the facade's own
  Qos priority = Qos::background;
  AnalysisKind kind = AnalysisKind::thumbnails;

  friend bool operator==(const WaitingRequest&, const WaitingRequest&) = default;
};

// A thumbnail strip and the entry folder that holds its pictures.
struct AnalysisThumbnails {
  ThumbnailStrip strip;
  std::filesystem::path folder;

  friend bool operator==(const AnalysisThumbnails&, const AnalysisThumbnails&) = default;
};

// A fingerprint computed in this process, with the size and date of the file it was computed for.
struct KnownFingerprint {
  fingerprint::FileStat stat;
  std::string text;
};

// Everything of the facade that changes, behind its one lock.
struct MediaAnalysisState {
  AnalysisSettings settings;
  RVMModelStore rvm_store;
  ParakeetModels parakeet_models;
  std::map<std::string, KnownFingerprint> fingerprints;        // by the media file's path text
  std::map<std::string, std::vector<WaitingRequest>> waiting;  // by media id
};

// What tests replace.
struct MediaAnalysisSeams {
  // Starts `work` on a thread of its own that nobody joins, or says why it could not.
  using ThreadStarter = std::function<Result<void, std::string>(std::function<void()> work)>;

  AnalysisJobRunner run_job;   // empty: AnalysisJobs::run
  ThreadStarter start_thread;  // empty: a detached system thread
};

class MediaAnalysis final : public render::RenderAssets {
 public:
  // The standard settings and a 50 GiB cache; a conversion that ends cannot reach this facade again, so requests
  // waiting for it are not made.
  static std::shared_ptr<MediaAnalysis> create(const project_folder::ProjectFolder& folder);
  // The same, holding itself weakly so that a finished conversion makes the requests that waited for it. What a
  // project session makes once per project it opens.
  static std::shared_ptr<MediaAnalysis> shared(const project_folder::ProjectFolder& folder,
                                               MediaAnalysisSeams seams = {});
  // A facade over the project's cache folder with these settings and cache limit, without the weak hold. Sweeps
  // temporary folders an hour old, left by interrupted jobs, on a thread of its own.
  static std::shared_ptr<MediaAnalysis> with_settings(const project_folder::ProjectFolder& folder,
                                                      AnalysisSettings settings, std::int64_t cache_limit,
                                                      MediaAnalysisSeams seams = {});

  MediaAnalysis(const MediaAnalysis&) = delete;
  MediaAnalysis& operator=(const MediaAnalysis&) = delete;

  // Asking. Absent settings mean the facade's own.
  MediaAnalysisResultState state(AnalysisKind kind, const MediaItem& item,
                                 const std::optional<AnalysisSettings>& settings = std::nullopt) const;
  // Submits the analysis unless it is cached; the job's id, or none when nothing was submitted. A request that
  // matches a queued or running job joins it (raising its priority when this one is higher). A transcript first
  // submits the item's waveform, which lining it up needs; a picture analysis of an undecodable video waits for
  // its converted copy and answers the conversion's job.
  std::optional<std::string> submit(AnalysisKind kind, const MediaItem& item, Qos priority,
                                    const std::optional<AnalysisSettings>& settings = std::nullopt);
  void request(AnalysisKind kind, const MediaItem& item, Qos priority);
  // Submits every analysis the project needs, at the priority and with the settings each need asks for.
  void request_needed(const Project& project);
  std::optional<std::string> cache_key(AnalysisKind kind, const MediaItem& item,
                                       const std::optional<AnalysisSettings>& settings = std::nullopt) const;
  // "{kind}-{first 16 characters of the key}".
  static std::string job_id(AnalysisKind kind, std::string_view key);
  bool is_cached(AnalysisKind kind, const MediaItem& item) const;
  bool is_cached_with(AnalysisKind kind, const MediaItem& item, const AnalysisSettings& settings) const;
  // The stored fingerprint when it parses, else the one computed for the file's present size and date.
  std::optional<std::string> fingerprint(const MediaItem& item) const;
  // Whether a cached result must be made again: a matte made without the model, when the settings ask for the
  // model and the model file has changed since.
  bool needs_rebuild(AnalysisKind kind, std::string_view key, const AnalysisSettings& settings) const;
  // Submits (when the conversion succeeded) or drops the requests that waited for the item's converted copy.
  void conversion_finished(const MediaItem& item, bool succeeded);

  // Results, each none when the item has no key, nothing is cached or the result file is missing or damaged.
  std::optional<AnalysisThumbnails> thumbnails(const MediaItem& item) const;
  std::optional<WaveformPeaks> waveform(const MediaItem& item) const;
  std::optional<Loudness> loudness(const MediaItem& item) const override;
  // The transcript as the recogniser made it, and lined up on the voice when the waveform is cached.
  std::optional<Transcript> raw_made_transcript(const MediaItem& item) const;
  std::optional<Transcript> made_transcript(const MediaItem& item) const;
  // The same with the item's word fixes applied.
  std::optional<Transcript> transcript(const MediaItem& item) const;
  std::optional<Transcript> raw_transcript(const MediaItem& item) const;

  // Render assets.
  std::optional<std::filesystem::path> proxy_url(const MediaItem& item) const override;
  std::optional<std::filesystem::path> matte_url(const MediaItem& item) const override;
  std::optional<std::filesystem::path> matte_url_mode(const MediaItem& item, CutoutMode mode) const override;
  std::optional<std::filesystem::path> isolated_voice_url(const MediaItem& item) const override;
  // Without a report the automatic weight is the render's own default, 0.5.
  std::optional<render::DenoisedVoice> denoised_voice(const MediaItem& item) const override;
  bool denoiser_missing() const override;
  // Without a report the automatic amount is 0.
  std::optional<render::DereverbedVoice> dereverbed_voice(const MediaItem& item) const override;
  std::optional<std::filesystem::path> auphonic_voice(const MediaItem& item, std::string_view choice) const override;
  // Only for a video whose picture this computer can't decode.
  std::optional<std::filesystem::path> converted_url(const MediaItem& item) const override;
  std::optional<std::filesystem::path> matte_url_cutout(const MediaItem& item, const Cutout& cutout) const override;

  // The cache the facade reads its results from. The import of the earlier product's packages writes
  // transcripts straight into it; everything else goes through jobs.
  const std::shared_ptr<AnalysisCache>& cache() const { return cache_; }

  // Copies, taken under the lock.
  AnalysisSettings settings() const;
  RVMModelStore rvm_store() const;
  void set_rvm_store(RVMModelStore store);
  ParakeetModels parakeet_models() const;

  const project_folder::ProjectFolder& folder() const { return folder_; }
  // For jobs the facade does not make itself (the outside voice clean-up), so they share its limits.
  const std::shared_ptr<JobScheduler>& scheduler() const { return jobs_; }

  // The scheduler's.
  std::vector<JobStatus> jobs() const;
  std::uint64_t observe(JobObserver observer);
  void remove_observer(std::uint64_t observer);
  void cancel_all();

 private:
  friend struct MediaAnalysisTestAccess;

  MediaAnalysis(project_folder::ProjectFolder folder, std::shared_ptr<AnalysisCache> cache, MediaAnalysisState state,
                AnalysisJobRunner run_job);

  // Cached and needing no rebuild.
  bool is_ready(AnalysisKind kind, std::string_view key, const AnalysisSettings& settings) const;
  // The entry of the kind's result when it is cached, its use recorded.
  std::optional<std::filesystem::path> entry(AnalysisKind kind, const MediaItem& item,
                                             const std::optional<AnalysisSettings>& settings = std::nullopt) const;
  // The named file of that entry when it is there.
  std::optional<std::filesystem::path> result_file(
      AnalysisKind kind, const MediaItem& item, std::string_view name,
      const std::optional<AnalysisSettings>& settings = std::nullopt) const;

  const project_folder::ProjectFolder folder_;
  const std::shared_ptr<AnalysisCache> cache_;
  const std::shared_ptr<JobScheduler> jobs_;
  const AnalysisJobRunner run_job_;
  std::weak_ptr<MediaAnalysis> self_;  // set once, before the facade is handed out

  mutable std::mutex mutex_;
  mutable MediaAnalysisState state_;
};

}  // namespace corvelin
