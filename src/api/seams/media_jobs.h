#pragma once
// How a project session and the engine reach background analysis jobs and media scanning without
// depending on their implementation. Shared between threads; failures are ServiceError values.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "core/files/project_folder.h"
#include "core/model/media_item.h"
#include "core/result.h"
#include "media/analysis/analysis_result_state.h"
#include "media/jobs/job_scheduler.h"
#include "media/jobs/thread_class.h"
#include "media/analysis_model/analysis_types.h"
#include "media/io/facts/media_error.h"
#include "media/io/probe/media_scanner.h"
#include "media/io/probe/scanner_probe.h"
#include "media/speech/speech_energy.h"

namespace corvelin {
struct Project;
}

namespace corvelin::seams {

class MediaJobs {
 public:
  virtual ~MediaJobs() = default;

  // The statuses of the bound scheduler's jobs; empty when unbound.
  virtual std::vector<JobStatus> jobs() = 0;
  // The observer's id; when unbound the observer is dropped and the id is 0.
  virtual std::uint64_t observe(JobObserver observer) = 0;
  virtual void remove_observer(std::uint64_t id) = 0;
  virtual void request(AnalysisKind kind, const MediaItem& item, Qos qos) = 0;
  virtual void request_needed(const Project& project) = 0;
  virtual void cancel_all() = 0;
  // A state that stands in for the facade's answer when the facade knows of no cached result and no job for
  // the item; none leaves the facade's answer as it is.
  virtual std::optional<MediaAnalysisResultState> scheduled_state(AnalysisKind kind, const MediaItem& item) = 0;
  // Probes one file for the media scanner into a media item with the given id and role.
  virtual Result<MediaItem, MediaError> probe(const std::filesystem::path& file,
                                              const project_folder::ProjectFolder& folder, std::string id,
                                              MediaRole role) = 0;
  // The project folder's media scanned against the project's media items.
  virtual Result<media_scanner::ScanReport, ServiceError> scan_report(const project_folder::ProjectFolder& folder,
                                                                      const Project& project) = 0;
  virtual bool is_decodable(const std::filesystem::path& file) = 0;
  // The levels every 10 ms of the file's sound from `from` to `to` seconds. Reading needs no jobs, so every
  // jobs object answers through the one reader unless it says otherwise.
  virtual Result<SpeechEnergy, MediaError> speech_energy_read(const std::filesystem::path& file, double from,
                                                              double to);
};

// A fresh jobs object bound to no analysis: no jobs, requests ignored, scanning not available.
std::shared_ptr<MediaJobs> media_jobs();

// Lets a scan probe through whatever jobs object is in use. Holds a reference, not the object.
class JobsProbe final : public av::scanner_probe::MediaProbing {
 public:
  explicit JobsProbe(MediaJobs& jobs) : jobs_(jobs) {}
  Result<MediaItem, MediaError> probe(const std::filesystem::path& file, const project_folder::ProjectFolder& folder,
                                      std::string id, MediaRole role) override {
    return jobs_.probe(file, folder, std::move(id), role);
  }

 private:
  MediaJobs& jobs_;
};

}  // namespace corvelin::seams
