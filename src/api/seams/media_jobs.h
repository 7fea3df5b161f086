#pragma once
// How a project session and the engine reach background analysis jobs and media scanning without
// depending on their implementation. Shared between threads; failures are ServiceError values.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "core/files/project_folder.h"
#include "core/model/media_item.h"
#include "core/result.h"
#include "media/analysis/analysis_result_state.h"
#include "media/analysis_model/analysis_types.h"
#include "media/io/facts/media_error.h"
#include "media/io/probe/media_scanner.h"
#include "media/io/probe/scanner_probe.h"
#include "media/jobs/job_scheduler.h"
#include "media/jobs/thread_class.h"
#include "media/speech/speech_energy.h"

namespace corvelin {
class MediaAnalysis;
struct Project;
}  // namespace corvelin

namespace corvelin::seams {

// A sound read for lining recordings up. Media jobs keep their loaded sound behind `loaded` so that a file is
// decoded once however many matches use it; the engine only carries it from load to match. A recording
// without it (or with a value the jobs object did not make) is read again from `path` when matched.
struct SoundSyncRecording {
  class Loaded {
   public:
    virtual ~Loaded() = default;
  };
  std::filesystem::path path;
  std::shared_ptr<const Loaded> loaded;
};

// Where a file's sound sits against a reference's, in seconds; `confidence` is the match's score.
struct SoundSyncMatch {
  double offset = 0;  // the file's offset in the take is the reference's take offset minus this
  std::optional<double> drift;
  double overlapStart = 0;  // on the reference's time line
  double overlapEnd = 0;
  double confidence = 0;

  friend bool operator==(const SoundSyncMatch&, const SoundSyncMatch&) = default;
};

class MediaJobs {
 public:
  virtual ~MediaJobs() = default;

  // A jobs object bound to the project's analysis; none keeps this one for the project.
  virtual std::shared_ptr<MediaJobs> for_analysis(const std::shared_ptr<MediaAnalysis>& analysis);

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
  // The file's sound, read on the calling thread; a read failure is "invalid" with the media side's text.
  virtual Result<SoundSyncRecording, ServiceError> sound_sync_load(const std::filesystem::path& file);
  // The file's sound against the reference's; no match is "invalid" with a text naming both files.
  virtual Result<SoundSyncMatch, ServiceError> sound_sync_match(const SoundSyncRecording& reference,
                                                                const SoundSyncRecording& file);
};

// The process's jobs object: a fresh one bound to no analysis, which binds a project's analysis through
// for_analysis. Until a maker is installed, one that cannot bind (no jobs, requests ignored, no scans).
std::shared_ptr<MediaJobs> media_jobs();
// Installs the maker of media_jobs's answer (the media-jobs module does, while the program starts).
void set_unbound_media_jobs(std::function<std::shared_ptr<MediaJobs>()> maker);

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
