#pragma once
// The coordinator's two providers over an analysis source: the measured loudness of the media, and the
// spoken words of the project through the transcript tools' hook. The session installs them over its
// own seams and the engine service replaces them with its own.

#include <memory>

#include "core/coordinator/project_coordinator.h"

namespace corvelin::seams {
class AnalysisSource;
class MediaJobs;
}  // namespace corvelin::seams

namespace corvelin::project_session {

// measured_sound with the source's stored loudness (integrated LUFS, true peak) as lookup.
ProjectCoordinator::LoudnessProvider loudness_provider(std::shared_ptr<seams::AnalysisSource> analysis);
// The spoken-words hook's answer; no words without the hook.
ProjectCoordinator::WordsProvider words_provider(std::shared_ptr<seams::AnalysisSource> analysis,
                                                 std::shared_ptr<seams::MediaJobs> jobs);

}  // namespace corvelin::project_session
