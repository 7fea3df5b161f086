/*
 * Carries out media jobs for one project: job calls are passed on to the bound MediaAnalysis,
 * while probing and the work after a folder scan happen here. probe_scanned records in its
 * ProbedFile whether the item was already known, and finish_scan uses that to treat new files
 * apart. finish_scan hands the new ids to find_camera_takes, which changes roles in place, and
 * sets picture delays last because they depend on those roles.
 */
#include "api/media_jobs/av_media_jobs.h"

#include <map>
#include <system_error>
#include <utility>

#include "api/media_jobs/auphonic_jobs.h"
#include "core/files/fingerprint.h"
#include "core/ids/ids.h"
#include "core/model/project.h"
#include "media/analysis/engine_settings.h"
#include "media/analysis/media_analysis.h"
#include "media/io/probe/camera_takes.h"
#include "media/io/probe/live_photos.h"
#include "media/io/probe/take_pairing.h"

namespace corvelin::media_jobs {

namespace fs = std::filesystem;
using media_scanner::ProbedFile;

// Binding makes a new object and leaves this one as it was, so one unbound object can serve
// several projects.
std::shared_ptr<seams::MediaJobs> AvMediaJobs::for_analysis(const std::shared_ptr<MediaAnalysis>& analysis) {
  return std::make_shared<AvMediaJobs>(analysis);
}

std::vector<JobStatus> AvMediaJobs::jobs() { return analysis_ ? analysis_->jobs() : std::vector<JobStatus>(); }

// Unbound, the observer is dropped without being called and 0 is returned as its id.
std::uint64_t AvMediaJobs::observe(JobObserver observer) {
  if (!analysis_) return 0;
  return analysis_->observe(std::move(observer));
}

void AvMediaJobs::remove_observer(std::uint64_t id) {
  if (analysis_) analysis_->remove_observer(id);
}

void AvMediaJobs::request(AnalysisKind kind, const MediaItem& item, Qos qos) {
  if (analysis_) analysis_->request(kind, item, qos);
}

void AvMediaJobs::request_needed(const Project& project) {
  if (!analysis_) return;
  analysis_->request_needed(project);
  auphonic_jobs::ensure(analysis_, project);
}

void AvMediaJobs::cancel_all() {
  if (analysis_) analysis_->cancel_all();
}

// Both arguments are ignored: this implementation has no scheduled state to give, bound or not.
std::optional<MediaAnalysisResultState> AvMediaJobs::scheduled_state(AnalysisKind, const MediaItem&) {
  return std::nullopt;
}

Result<MediaItem, MediaError> AvMediaJobs::probe(const fs::path& file, const project_folder::ProjectFolder& folder,
                                                 std::string id, MediaRole role) {
  return av::scanner_probe::probe_with_role(file, folder, std::move(id), role);
}

Result<media_scanner::ScanReport, ServiceError> AvMediaJobs::scan_report(const project_folder::ProjectFolder& folder,
                                                                         const Project& project) {
  // The object passes itself along so that the scan can call back into its own overrides.
  return media_scan::scan_report(*this, folder, project.media);
}

bool AvMediaJobs::is_decodable(const fs::path& file) { return media_probe::is_decodable(file); }

Result<SpeechEnergy, MediaError> AvMediaJobs::speech_energy_read(const fs::path& file, double from, double to) {
  return SpeechEnergy::read(file, from, to);
}

Result<ProbedFile, std::string> AvMediaJobs::probe_scanned(const fs::path& file, const std::string& stored,
                                                           const std::optional<MediaItem>& known) {
  auto print = fingerprint::Fingerprint::compute(file);
  if (!print) return unexpected(print.error().message());
  auto probed = media_probe::probe(file);
  if (!probed) return unexpected(probed.error().text());
  MediaItem item;
  if (known) {
    // Copying the known item carries over its id and settings; the path is replaced because the
    // file may have been found under another name.
    item = *known;
    item.path = stored;
  } else {
    const MediaRole role = media_scanner::role_for_path_kind(stored, probed->kind, probed->duration).role;
    item = MediaItem::with_id(ids::make("med"), stored, probed->kind, role);
  }
  media_probe::apply(*probed, item);
  item.fingerprint = print->text();
  ProbedFile out;
  out.item = std::move(item);
  out.previous = known;
  // Moved from only now, since the item's fingerprint text was read from it above.
  out.fingerprint = std::move(*print);
  out.from_camera = probed->from_camera;
  out.created = probed->created;
  return out;
}

void AvMediaJobs::finish_scan(media_scanner::ScanReport& report, const std::vector<ProbedFile>& probed,
                              const project_folder::ProjectFolder& folder) {
  const double delay = EngineSettings::load_default().camera_picture_delay;
  // report.media stays moved from until the last line puts the list back, so the steps between
  // must work on media.
  std::vector<MediaItem> media = std::move(report.media);

  // Take pairing reads the probes by item position, which the report keeps from the probed files.
  std::vector<MediaProbe> probes(media.size());
  // Only the creation time is copied, and only as far as both lists reach; later items keep an
  // empty probe.
  for (std::size_t i = 0; i < probes.size() && i < probed.size(); ++i) probes[i].created = probed[i].created;
  for (std::string& note : av::take_pairing::pair(media, probes, folder)) report.notes.push_back(std::move(note));

  std::set<std::string> new_ids;
  std::map<std::string, bool> from_camera;
  for (const ProbedFile& file : probed) {
    // An item without a previous version is new; the ids collected here mark such files for the
    // Live Photo, camera and delay steps.
    if (!file.previous) new_ids.insert(file.item.id);
    from_camera.emplace(file.item.id, file.from_camera);
  }
  report.live_photos = static_cast<std::int64_t>(
      av::live_photos::pair(media, folder, [&](const MediaItem& movie) { return new_ids.contains(movie.id); }));
  av::live_photos::forget_missing_motion_clips(media, folder);

  CameraTakeNotes notes = find_camera_takes(media, new_ids, folder);
  report.camera_takes = std::move(notes.camera_takes);
  report.angles = std::move(notes.angles);

  // This runs after find_camera_takes so that a file it has just given the camera role gets the
  // delay too. A delay of 0 leaves items unset instead of storing a zero.
  if (delay != 0) {
    const Time picture_delay = Time::from_seconds(delay);
    for (MediaItem& item : media) {
      if (!new_ids.contains(item.id) || item.pictureDelay) continue;
      const auto camera = from_camera.find(item.id);
      if (camera != from_camera.end() && camera->second) continue;  // the camera's own timing is kept
      if (item.role == MediaRole::camera && item.kind == MediaKind::video && item.hasVideo &&
          !item.pictureDelayCorrected) {
        item.pictureDelay = picture_delay;
      }
    }
  }
  report.media = std::move(media);
}

CameraTakeNotes find_camera_takes(std::vector<MediaItem>& media, const std::set<std::string>& new_ids,
                                  const project_folder::ProjectFolder& folder) {
  // Exactly four seconds is long enough, as the comparison below is inclusive.
  constexpr Time kShortestTake{4 * Time::per_second};
  std::map<std::string, std::string> reasons;
  for (const MediaItem& item : media) {
    if (!new_ids.contains(item.id)) continue;
    // A video qualifies here only while its role is still other; one already marked camera can get
    // its note from its path in the second loop.
    const bool camera_video = item.kind == MediaKind::video && item.role == MediaRole::other && item.hasVideo &&
                              item.hasAudio && !item.undecodableCodec && item.duration &&
                              *item.duration >= kShortestTake;
    if (!camera_video && !av::camera_takes::is_voice_candidate(item)) continue;
    const fs::path file = folder.url(item);
    std::optional<std::string> reason = item.kind == MediaKind::audio ? av::camera_takes::voice_reason(item, file)
                                                                      : av::camera_takes::reason(item, file);
    if (reason) reasons.emplace(item.id, std::move(*reason));
  }
  std::vector<media_scanner::CameraTakeNote> notes;
  for (MediaItem& item : media) {
    if (!new_ids.contains(item.id)) continue;
    if (auto reason = reasons.find(item.id); reason != reasons.end()) {
      item.role = MediaRole::camera;
      notes.push_back({item.id, item.path, reason->second});
    } else if (item.role == MediaRole::camera) {
      notes.push_back({item.id, item.path, media_scanner::camera_reason_for_path(item.path)});
    }
  }
  CameraTakeNotes out;
  // Angles are separated once the loop above has set the roles. A file listed as an angle is then
  // left out of the camera takes, so it isn't reported twice.
  out.angles = av::camera_takes::separate_angles(media, new_ids);
  std::set<std::string> angle_ids;
  for (const auto& angle : out.angles) angle_ids.insert(angle.id);
  for (auto& note : notes)
    if (!angle_ids.contains(note.id)) out.camera_takes.push_back(std::move(note));
  return out;
}

namespace {

// The process's jobs object binds each project's analysis.
const bool installed = [] {
  // This runs while static objects are initialised; what is handed over is a factory, not a
  // finished jobs object.
  seams::set_unbound_media_jobs([] { return std::make_shared<AvMediaJobs>(); });
  return true;
}();

}  // namespace
}  // namespace corvelin::media_jobs
