/*
 * Answers the status and media operations and turns their results into JSON. Status takes one
 * snapshot of the project and fills in the rest from the session, the edit history, render jobs,
 * analysis jobs and the kit. Media lists the project's files, optionally after a refresh, and
 * joins each with its clip count, its presence on disk and the state of every analysis that
 * applies to it. Two registrar objects at the end bind these functions to their operations. The
 * advice about a missing transcript follows the same split between headless and open projects.
 */
#include "api/ops/status_media.h"

#include <system_error>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "api/kits/kit_library.h"
#include "api/kits/kit_status.h"
#include "api/ops/headless_history.h"
#include "api/ops/render_jobs.h"
#include "api/seams/analysis_source.h"
#include "api/seams/render_backend.h"
#include "api/service/basic_requests.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/json/containers.h"
#include "core/json/obj_out.h"
#include "core/review/review_recorder.h"
#include "core/review/review_records.h"
#include "media/io/ffmpeg/locate.h"

namespace corvelin {
namespace {

Json seconds(Time t) { return Json(t.seconds()); }

// Both sides are cast before dividing, so 30000/1001 gives about 29.97 and not 29.
double rate_value(const FrameRate& rate) { return double(rate.numerator) / double(rate.denominator); }

}  // namespace

Json JsonCodec<StatusResult>::write(const StatusResult& result) {
  ObjOut out;
  out.put("name", result.name)
      .put("path", result.path)
      .put("revision", result.revision)
      .put("savedRevision", result.savedRevision)
      .put("dirty", result.dirty)
      .put_json("duration", seconds(result.duration))
      .put("width", result.width)
      .put("height", result.height)
      .put("frameRate", result.frameRate)
      .put("tracks", result.tracks)
      .put("clips", result.clips)
      .put("media", result.media)
      .put("markers", result.markers)
      .put_opt("undo", result.undo)
      .put_opt("redo", result.redo)
      .put_opt("openIn", result.openIn)
      .put("headless", result.headless)
      .put("jobs", result.jobs)
      .put("exports", result.exports)
      .put("recoveredEdits", result.recoveredEdits)
      .put("apiVersion", result.apiVersion)
      .put("warnings", result.warnings)
      .put("reviewPending", result.reviewPending);
  // The kit is already JSON, so it goes in as it stands; without one the key is left out.
  if (result.kit) out.put_json("kit", *result.kit);
  return Json::from(std::move(out));
}

Json JsonCodec<AnalysisState>::write(const AnalysisState& state) {
  return Json::from(
      ObjOut().put("state", state.state).put_opt("progress", state.progress).put_opt("message", state.message));
}

// The optional times are tested here by hand, because they must be unwrapped and turned into
// seconds before they are written.
Json JsonCodec<MediaInfo>::write(const MediaInfo& info) {
  ObjOut out;
  out.put("id", info.id).put("path", info.path).put("kind", info.kind).put("role", info.role);
  if (info.duration) out.put_json("duration", seconds(*info.duration));
  out.put_opt("width", info.width)
      .put_opt("height", info.height)
      .put_opt("frameRate", info.frameRate)
      .put("hasVideo", info.hasVideo)
      .put("hasAudio", info.hasAudio)
      .put_opt("undecodableCodec", info.undecodableCodec)
      .put_opt("livePhotoVideo", info.livePhotoVideo)
      .put_opt("takeID", info.takeID);
  if (info.takeOffset) out.put_json("takeOffset", seconds(*info.takeOffset));
  out.put("clips", info.clips).put("exists", info.exists).put("analysis", info.analysis);
  if (info.pictureDelay) out.put_json("pictureDelay", seconds(*info.pictureDelay));
  if (info.pictureDelayCorrected) out.put_json("pictureDelayCorrected", seconds(*info.pictureDelayCorrected));
  out.put_opt("sourceEncoding", info.sourceEncoding);
  return Json::from(std::move(out));
}

Json JsonCodec<MediaResult>::write(const MediaResult& result) {
  return Json::from(ObjOut().put("revision", result.revision).put("added", result.added).put("items", result.items));
}

namespace status_media {
namespace {

// Uses the overload that reports through an error code instead of throwing. A path that can't be
// examined counts as absent, so one bad file doesn't end the whole listing.
bool file_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error) && !error;
}

// Progress is carried over for a running job alone and the message for a failed one alone; other
// states give just their word.
AnalysisState state_of(const JobStatus& job) {
  AnalysisState state{std::string(word_of(job.state)), std::nullopt, std::nullopt};
  if (job.state == JobState::running) state.progress = job.progress;
  if (job.state == JobState::failed) state.message = job.message;
  return state;
}

// The last three arguments are what the item itself can't tell: its use in the project, its file
// on disk and its analyses. The rest is copied over, with the frame rate turned from a fraction
// into a number.
MediaInfo info_of(const MediaItem& item, std::int64_t clips, bool exists, std::map<std::string, AnalysisState> states) {
  MediaInfo info;
  info.id = item.id;
  info.path = item.path;
  info.kind = item.kind;
  info.role = item.role;
  info.duration = item.duration;
  info.width = item.width;
  info.height = item.height;
  if (item.frameRate) info.frameRate = rate_value(*item.frameRate);
  info.hasVideo = item.hasVideo;
  info.hasAudio = item.hasAudio;
  info.undecodableCodec = item.undecodableCodec;
  info.livePhotoVideo = item.livePhotoVideo;
  info.takeID = item.takeID;
  info.takeOffset = item.takeOffset;
  info.clips = clips;
  info.exists = exists;
  info.analysis = std::move(states);
  info.pictureDelay = item.pictureDelay;
  info.pictureDelayCorrected = item.pictureDelayCorrected;
  info.sourceEncoding = item.sourceEncoding;
  return info;
}

}  // namespace

// The name, duration, counts and settings come from a single snapshot, so they belong to the same
// revision that the result reports.
StatusResult status(EngineService& service) {
  ProjectSnapshot snapshot;
  NextSteps steps;
  {
    // Snapshot and undo steps are read through one handle, and the block lets go of it before the
    // slower work with files and jobs below.
    auto coordinator = service.coordinator();
    snapshot = coordinator->snapshot();
    steps = coordinator->next_steps();
  }
  // This refers to the project that snapshot holds, so snapshot has to live as long as project is
  // used.
  const Project& project = *snapshot.project;
  const std::shared_ptr<ProjectSession>& session = service.session();

  StatusResult result;
  result.warnings = render_jobs::font_warnings(service, project);
  const std::filesystem::path file = session->file_url();
  if (const auto lock = read_lock(file)) result.openIn = OwnerInfo::from_lock(*lock);

  if (steps.undo) result.undo = steps.undo->label;
  if (steps.redo) result.redo = steps.redo->label;
  // A headless service keeps its steps in the engine edit record rather than the coordinator.
  if (!steps.undo || !steps.redo) {
    // The record is looked up for the snapshot's revision. Each side is filled in only where the
    // coordinator had no step, so a coordinator label is never replaced. The emptiness tests
    // matter because back() needs an element.
    const HeadlessHistory::State record = HeadlessHistory(service.edit_record_path()).current(snapshot.revision);
    if (!steps.undo && !record.undo.empty()) result.undo = record.undo.back().label;
    if (!steps.redo && !record.redo.empty()) result.redo = record.redo.back().label;
  }

  result.exports = render_jobs::running_exports(service);
  result.name = project.name;
  result.path = project_folder::path_string(file);
  result.revision = snapshot.revision;
  // The session keeps no saved revision while recovered edits wait for their first save.
  result.savedRevision = session->saved_revision().value_or(-1);
  // A missing saved revision counts as unsaved: at revision 12 with -1 stored above, dirty is
  // true.
  result.dirty = result.revision != result.savedRevision;

  result.duration = project.duration();
  // Tracks and clips are counted over the same list, so a clip on a track outside it isn't counted
  // either.
  for (const Track* track : project.video_and_audio_tracks()) {
    ++result.tracks;
    result.clips += std::int64_t(track->clips.size());
  }
  result.media = std::int64_t(project.media.size());
  result.markers = std::int64_t(project.markers.size());
  result.width = project.settings.width;
  result.height = project.settings.height;
  result.frameRate = rate_value(project.settings.frameRate);

  result.headless = service.headless();
  result.jobs = service.analysis()->jobs();
  result.recoveredEdits = session->journal_replayed();
  result.apiVersion = std::string(kApiVersion);

  auto review = session->review();
  for (const ReviewEntry& entry : review->log().entries)
    result.reviewPending.push_back(PendingReview::from_entry(entry));
  // A library that can't be opened only costs the "newer" figure; the kit the project follows still shows.
  const auto library = KitLibrary::standard(av::ffmpeg::environment_snapshot());
  // The library goes in as a pointer that is null when it couldn't be opened. The kit field stays
  // unset if no kit status comes back.
  if (const auto kit = KitStatus::of(project, library ? &*library : nullptr, session->folder().folder()))
    result.kit = kit->to_json();
  return result;
}

// Without refresh this only reads. With it, a failed refresh returns its error at once and no list
// is made, while the result of registering fonts is ignored.
Result<MediaResult, ServiceError> media(EngineService& service, bool refresh) {
  MediaResult result;
  if (refresh) {
    (void)service.render()->register_project_fonts(service.session()->folder().folder());
    result.added = TRY(service.session()->refresh_media());
  }
  // Taken after the refresh, so that the revision and the items reflect it.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  result.revision = snapshot.revision;

  // The keys are views of the media IDs inside the snapshot's clips, not copies, so the map must
  // not outlive snapshot.
  std::unordered_map<std::string_view, std::int64_t> clips;
  // Counts uses, not files: an item placed in three clips gets 3. Clips whose content isn't media
  // are passed over.
  for (const Track* track : project.video_and_audio_tracks()) {
    for (const Clip& clip : track->clips)
      if (const MediaContent* content = clip.content.as_media()) ++clips[content->mediaID];
  }
  // Fetched once, so that all items are judged against the same list of jobs.
  const std::vector<JobStatus> jobs = service.analysis()->jobs();
  const auto& folder = service.session()->folder();
  result.items.reserve(project.media.size());
  for (const MediaItem& item : project.media) {
    // An item that no clip uses has no entry in the map and is reported with 0.
    const auto counted = clips.find(item.id);
    result.items.push_back(info_of(item, counted == clips.end() ? 0 : counted->second, file_exists(folder.url(item)),
                                   analysis_states(service, item, jobs)));
  }
  return result;
}

// Decides which analyses apply to an item from its kind, streams and role. A camera video with
// picture and sound that decodes normally gets thumbnails, proxy, waveform, loudness, transcript,
// matte and isolatedVoice. An item with neither picture nor sound that isn't an image gets an
// empty list.
std::vector<AnalysisKind> analysis_kinds(const MediaItem& item) {
  std::vector<AnalysisKind> kinds;
  if (item.kind == MediaKind::video && item.hasVideo) {
    // The conversion is added to the usual kinds for a video, not put in their place.
    if (item.undecodableCodec) kinds.push_back(AnalysisKind::converted);
    kinds.push_back(AnalysisKind::thumbnails);
    kinds.push_back(AnalysisKind::proxy);
  } else if (item.kind == MediaKind::image || item.hasVideo) {
    // Reached by images, and by items of another kind that still have a picture: they get
    // thumbnails but no proxy.
    kinds.push_back(AnalysisKind::thumbnails);
  }
  if (item.hasAudio) {
    kinds.push_back(AnalysisKind::waveform);
    kinds.push_back(AnalysisKind::loudness);
    kinds.push_back(AnalysisKind::transcript);
  }
  // Picture and sound are tested apart, so a camera item with sound alone gets isolatedVoice
  // without matte.
  if (item.role == MediaRole::camera) {
    if (item.hasVideo) kinds.push_back(AnalysisKind::matte);
    if (item.hasAudio) kinds.push_back(AnalysisKind::isolatedVoice);
  }
  return kinds;
}

// Gives one entry for each kind that applies to the item, so a kind missing from the map doesn't
// apply, while "none" means it does but has neither a result nor a job.
std::map<std::string, AnalysisState> analysis_states(EngineService& service, const MediaItem& item,
                                                     const std::vector<JobStatus>& jobs) {
  std::map<std::string, AnalysisState> states;
  seams::AnalysisSource& analysis = *service.analysis();
  for (const AnalysisKind kind : analysis_kinds(item)) {
    AnalysisState state{"none", std::nullopt, std::nullopt};
    // Readiness is asked first and wins over the jobs: an analysis that is ready shows as such
    // even if a later job for it failed.
    if (analysis.is_ready(kind, item)) {
      state.state = "ready";
    } else {
      // The later job of a kind for an item is the one that counts.
      for (auto job = jobs.rbegin(); job != jobs.rend(); ++job) {
        // Both the item and the kind must match, since the list mixes jobs for all media. With a
        // failed job followed by a running one, the walk from the back meets the running one and
        // stops.
        if (job->mediaID == item.id && job->kind == kind) {
          state = state_of(*job);
          break;
        }
      }
    }
    // The map sorts by the kind's word, so the order of analysis_kinds is not kept.
    states.insert_or_assign(std::string(word_of(kind)), std::move(state));
  }
  return states;
}

// Picks one of three messages by who could make the transcript: nobody until asked in a headless
// service, the background work if the project needs it, or else the user by command. It doesn't
// check whether a transcript exists, so the caller must know that already.
std::string no_transcript_yet(EngineService& service, const MediaItem& item, const Project& project) {
  if (service.headless()) {
    return fmt::format(
        "{} has no transcript yet, and nothing is making one, since the project isn't open in the app. `nimbrello "
        "transcribe {}` makes it now and waits for it.",
        item.path, item.id);
  }
  bool needed = false;
  // The needs cover the whole project, so each is matched on kind and item; a need for another
  // analysis of the same file doesn't count.
  for (const AnalysisNeedsNeed& need : service.analysis()->needs(project))
    needed = needed || (need.kind == AnalysisKind::transcript && need.media_id == item.id);
  if (needed) {
    return fmt::format(
        "{} has no transcript yet. It's being made in the background; `nimbrello wait transcript --media {}` waits "
        "for it.",
        item.path, item.id);
  }
  return fmt::format(
      "{} has no transcript: the engine only makes them for camera takes, what's on a speech track and files "
      "someone asked for. `nimbrello transcribe {}` makes one and waits for it.",
      item.path, item.id);
}

namespace {

using namespace service_requests;

// Registration happens in the constructor of this namespace-scope object, so nothing here calls
// it. The request carries nothing that status uses.
const operation_catalogue::Registrar status_operation(
    ServiceOperation::status,
    operation_catalogue::typed<StatusRequest>([](EngineService& service, const StatusRequest&, const CallContext&)
                                                  -> Result<StatusResult, ServiceError> { return status(service); }));

const operation_catalogue::Registrar media_operation(
    ServiceOperation::media,
    operation_catalogue::typed<MediaRequest>([](EngineService& service, const MediaRequest& request,
                                                const CallContext&) {
      // A request that leaves refresh out gets a plain listing.
      return media(service, request.refresh.value_or(false));
    }));

}  // namespace
}  // namespace status_media
}  // namespace corvelin
