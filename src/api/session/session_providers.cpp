/*
 * Builds the callbacks through which a coordinator gets measured loudness and spoken words. Each
 * one captures shared pointers to its seams, so they live as long as the callback does, and asks
 * them again on each call instead of caching.
 */
#include "api/session/session_providers.h"

#include "api/seams/analysis_source.h"
#include "api/seams/media_jobs.h"
#include "api/session/measured_sound.h"
#include "api/session/project_session.h"

namespace corvelin::project_session {

ProjectCoordinator::LoudnessProvider loudness_provider(std::shared_ptr<seams::AnalysisSource> analysis) {
  return [analysis = std::move(analysis)](const Project& project) {
    std::map<std::string, MeasuredSound> measured;
    const auto pairs = measured_sound(project, [&](const MediaItem& item) -> std::optional<std::pair<double, double>> {
      const auto loudness = analysis->loudness(item);
      if (!loudness) return std::nullopt;
      // Integrated loudness goes first and true peak second; the loop below unpacks the pair by
      // position.
      return std::pair{loudness->integratedLUFS, loudness->truePeakDBTP};
    });
    for (const auto& [id, pair] : pairs) measured.emplace(id, MeasuredSound{pair.first, pair.second});
    return measured;
  };
}

ProjectCoordinator::WordsProvider words_provider(std::shared_ptr<seams::AnalysisSource> analysis,
                                                 std::shared_ptr<seams::MediaJobs> jobs) {
  return [analysis = std::move(analysis), jobs = std::move(jobs)](const Project& project) {
    // Looked up per call, not when the provider is built.
    const auto words = spoken_words();
    return words ? words(project, *analysis, *jobs) : std::vector<TimedWord>{};
  };
}

}  // namespace corvelin::project_session
