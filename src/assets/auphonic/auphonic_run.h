#pragma once
// One voice clean-up job at the outside service from start to finish: the voice written as a WAV upload, the
// account's credits checked, a production made, uploaded, started and polled, the result fetched, lined up
// with what was sent and kept as the job's voice. "job.json" is saved after every step, so an interrupted job
// resumes where it stopped; a cancel written from outside while the job runs is never lost.

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "assets/auphonic/auphonic_client.h"
#include "core/result.h"
#include "media/auphonic/auphonic_folder.h"
#include "media/auphonic/auphonic_job.h"

namespace corvelin {

struct AuphonicRun {
  auphonic::AuphonicFolder folder;
  AuphonicClient client;
  std::filesystem::path source;  // the media file whose voice is sent
  std::string media_id;
  std::string path;  // the media item's path as the project records it
  std::function<bool()> cancelled;
  std::function<void(double seconds)> sleep;
  std::function<void(const auphonic::AuphonicJob&)> report;
  auphonic::AuphonicPreset preset = auphonic::AuphonicPreset::StudioVoice;
};

// What the consent sentences say about one file.
struct UploadPlanFile {
  std::string media_id;
  std::string path;
  double seconds = 0;
  double credits = 0;  // hours the service will charge
};

Result<auphonic::AuphonicJob, AuphonicError> run_job(const AuphonicRun& run);
Result<void, std::error_code> request_cancel(const auphonic::AuphonicFolder& folder, std::string_view media_id,
                                             auphonic::AuphonicPreset preset);
Result<void, std::error_code> retry(const auphonic::AuphonicFolder& folder, std::string_view media_id,
                                    auphonic::AuphonicPreset preset);
auphonic::AuphonicPhase resume_point(const auphonic::AuphonicFolder& folder, const auphonic::AuphonicJob& job);
// Shown one a line before anything is sent.
std::vector<std::string> consent_text(const std::vector<UploadPlanFile>& files);

}  // namespace corvelin
