#include "api/seams/media_jobs.h"

namespace corvelin::seams {

Result<SpeechEnergy, MediaError> MediaJobs::speech_energy_read(const std::filesystem::path& file, double from,
                                                               double to) {
  return SpeechEnergy::read(file, from, to);
}

}  // namespace corvelin::seams
