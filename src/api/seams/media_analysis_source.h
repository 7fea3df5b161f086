#pragma once
// The analysis source the engine uses unless it is given another: results, states and matte questions read from
// the project's analysis facade, job slots forwarded to the session's jobs object. It keeps nothing of its own
// beyond the two handles, and the facade locks internally, so any thread may call it.

#include <memory>

#include "api/seams/analysis_source.h"

namespace corvelin {
class MediaAnalysis;
}

namespace corvelin::seams {

class MediaJobs;

class MediaAnalysisSource final : public AnalysisSource {
 public:
  MediaAnalysisSource(std::shared_ptr<MediaAnalysis> analysis, std::shared_ptr<MediaJobs> jobs);

  std::optional<Transcript> transcript(const MediaItem& item) override;
  std::optional<Transcript> raw_transcript(const MediaItem& item) override;
  std::optional<Loudness> loudness(const MediaItem& item) override;
  // An isolated voice counts as ready when it is cached under the denoise variant of the settings or under the
  // settings as they are.
  bool is_ready(AnalysisKind kind, const MediaItem& item) override;
  std::vector<JobStatus> jobs() override;
  std::uint64_t observe_jobs(JobObserver observer) override;
  void remove_jobs_observer(std::uint64_t id) override;
  void request(AnalysisKind kind, const MediaItem& item, Qos qos) override;
  void request_needed(const Project& project) override;
  std::vector<AnalysisNeedsNeed> needs(const Project& project) override;
  // False whenever the settings make mattes without the model, whatever the store holds.
  bool matte_model_missing() override;
  std::optional<DenoiseReport> denoise_report(const MediaItem& item) override;
  std::optional<DereverbReport> dereverb_report(const MediaItem& item) override;
  // True exactly when a readable fallback record sits beside the item's matte.
  bool matte_built_in(const MediaItem& item) override;
  // The matte file only while it is still on disk.
  std::optional<std::filesystem::path> matte_path(const MediaItem& item) override;
  // The facade's answer, except that a state the jobs object schedules stands in for "not started".
  MediaAnalysisResultState state(const AnalysisNeedsNeed& need, const MediaItem& item) override;

  const std::shared_ptr<MediaAnalysis>& analysis() const { return analysis_; }

 private:
  const std::shared_ptr<MediaAnalysis> analysis_;
  const std::shared_ptr<MediaJobs> jobs_;
};

}  // namespace corvelin::seams
