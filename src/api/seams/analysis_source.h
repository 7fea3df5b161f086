#pragma once
// How the engine reads cached analysis results and reaches analysis jobs. Shared between threads; a
// missing result is answered with none or false, never with an error.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/model/media_item.h"
#include "media/analysis/analysis_needs.h"
#include "media/analysis/analysis_result_state.h"
#include "media/analysis_model/analysis_results.h"
#include "media/analysis_model/analysis_types.h"
#include "media/deep_filter/denoise_report.h"
#include "media/dereverb/dereverb_report.h"
#include "media/jobs/job_scheduler.h"
#include "media/jobs/thread_class.h"

namespace corvelin {
struct Project;
}

namespace corvelin::seams {

class AnalysisSource {
 public:
  virtual ~AnalysisSource() = default;

  virtual std::optional<Transcript> transcript(const MediaItem& item) = 0;
  virtual std::optional<Transcript> raw_transcript(const MediaItem& item) = 0;
  virtual std::optional<Loudness> loudness(const MediaItem& item) = 0;
  // Whether a result of the kind is cached for the item and needs no rebuild.
  virtual bool is_ready(AnalysisKind kind, const MediaItem& item) = 0;
  virtual std::vector<JobStatus> jobs() = 0;
  virtual std::uint64_t observe_jobs(JobObserver observer) = 0;
  virtual void remove_jobs_observer(std::uint64_t id) = 0;
  virtual void request(AnalysisKind kind, const MediaItem& item, Qos qos) = 0;
  virtual void request_needed(const Project& project) = 0;
  // The analyses the project needs under the current analysis settings, in submission order.
  virtual std::vector<AnalysisNeedsNeed> needs(const Project& project) = 0;
  // Whether mattes are to be made by the person-matting model and its files are missing.
  virtual bool matte_model_missing() = 0;
  // The reports of the item's denoised and de-reverbed voice, when that voice was made and reported on.
  virtual std::optional<DenoiseReport> denoise_report(const MediaItem& item) = 0;
  virtual std::optional<DereverbReport> dereverb_report(const MediaItem& item) = 0;
  // Whether the item's matte came from the built-in cut-out rather than the model.
  virtual bool matte_built_in(const MediaItem& item) = 0;
  virtual std::optional<std::filesystem::path> matte_path(const MediaItem& item) = 0;
  // How the need's analysis of the item stands under the settings the need derives from the current ones.
  virtual MediaAnalysisResultState state(const AnalysisNeedsNeed& need, const MediaItem& item) = 0;
};

}  // namespace corvelin::seams
