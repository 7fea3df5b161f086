/*
 * Gathers what matte_state and work need from the analysis and the project. The job list is
 * fetched once, so the rows and the matte messages describe the same moment of it.
 */
#include "app/background/model/work_reading.h"

#include "core/model/project.h"
#include "media/analysis/matte/matte_fallback.h"
#include "media/analysis/media_analysis.h"

namespace corvelin::app::background {

WorkReading read_work(const MediaAnalysis& analysis, const Project& project) {
  const std::vector<JobStatus> jobs = analysis.jobs();
  WorkReading reading;
  reading.rows = work(jobs, project.media);
  const bool model_present = analysis.rvm_store().is_here();
  for (const MediaItem& item : project.media) {
    if (item.role != MediaRole::camera) continue;
    std::optional<std::string> message;
    for (const JobStatus& job : jobs) {
      if (job.kind == AnalysisKind::matte && job.state == JobState::running && job.mediaID == item.id) {
        // Stays empty unless a matte job is running for this take; a queued job's message is not
        // used.
        message = job.message;
        break;
      }
    }
    const std::optional<std::filesystem::path> matte = analysis.matte_url(item);
    // The fallback record is looked up in the folder that holds the matte, so a take without a
    // matte path counts as having none.
    const bool fallback = matte && MatteFallback::read(matte->parent_path()).has_value();
    // Takes with nothing to show get no entry, so a lookup in mattes has to allow for a missing
    // id.
    if (auto state = matte_state(analysis.state(AnalysisKind::matte, item), message, fallback, model_present)) {
      reading.mattes.emplace(item.id, std::move(*state));
    }
  }
  return reading;
}

}  // namespace corvelin::app::background
