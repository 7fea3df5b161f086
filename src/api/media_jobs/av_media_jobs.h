#pragma once
// The engine's media jobs over one project's analysis: jobs, observers and requests go to the analysis and its
// scheduler; probing, the folder scan, sound sync and speech energy read files on the calling thread. Without
// an analysis (unbound) the job operations do nothing and only for_analysis is of use among them.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/media_intake/media_folder_scan.h"
#include "api/seams/media_jobs.h"

namespace corvelin::media_jobs {

class AvMediaJobs final : public seams::MediaJobs, public media_scan::ScanJobs {
 public:
  explicit AvMediaJobs(std::shared_ptr<MediaAnalysis> analysis = nullptr) : analysis_(std::move(analysis)) {}

  std::shared_ptr<MediaJobs> for_analysis(const std::shared_ptr<MediaAnalysis>& analysis) override;
  std::vector<JobStatus> jobs() override;
  std::uint64_t observe(JobObserver observer) override;
  void remove_observer(std::uint64_t id) override;
  void request(AnalysisKind kind, const MediaItem& item, Qos qos) override;
  // The analyses first, then the outside voice clean-up jobs the chains ask for.
  void request_needed(const Project& project) override;
  void cancel_all() override;
  std::optional<MediaAnalysisResultState> scheduled_state(AnalysisKind kind, const MediaItem& item) override;
  Result<MediaItem, MediaError> probe(const std::filesystem::path& file, const project_folder::ProjectFolder& folder,
                                      std::string id, MediaRole role) override;
  // Never fails: unreadable files are skipped, vanished ones missing.
  Result<media_scanner::ScanReport, ServiceError> scan_report(const project_folder::ProjectFolder& folder,
                                                              const Project& project) override;
  bool is_decodable(const std::filesystem::path& file) override;
  Result<SpeechEnergy, MediaError> speech_energy_read(const std::filesystem::path& file, double from,
                                                      double to) override;

  // The file probed for the scan as the known item (person's settings kept) or as a new item.
  Result<media_scanner::ProbedFile, std::string> probe_scanned(const std::filesystem::path& file,
                                                               const std::string& stored,
                                                               const std::optional<MediaItem>& known) override;
  // Take pairing, Live Photos, camera takes and the default picture delay of new camera files.
  void finish_scan(media_scanner::ScanReport& report, const std::vector<media_scanner::ProbedFile>& probed,
                   const project_folder::ProjectFolder& folder) override;

  const std::shared_ptr<MediaAnalysis>& analysis() const { return analysis_; }

 private:
  const std::shared_ptr<MediaAnalysis> analysis_;
};

// Newly scanned files that are camera takes become role camera; gives the notes of the camera takes and of
// the other cameras' angles, in that order.
struct CameraTakeNotes {
  std::vector<media_scanner::CameraTakeNote> camera_takes;
  std::vector<media_scanner::CameraTakeNote> angles;
};
CameraTakeNotes find_camera_takes(std::vector<MediaItem>& media, const std::set<std::string>& new_ids,
                                  const project_folder::ProjectFolder& folder);

}  // namespace corvelin::media_jobs
