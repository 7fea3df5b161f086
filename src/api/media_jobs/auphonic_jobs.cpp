/*
 * Finds the voice files that the project's chains send to Auphonic, decides for each whether its
 * job may run, and hands the ones that may to the project's scheduler. Everything starts from
 * targets; state then weighs the job saved in the project's folder against consent and key, and
 * ensure submits what is left. Progress is kept in the saved job, not in this code, so state reads
 * it anew on each call. The key store and the service address are shared by the whole process
 * behind one mutex.
 */
#include "api/media_jobs/auphonic_jobs.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "assets/auphonic/auphonic_client.h"
#include "assets/http/http_transport.h"
#include "assets/keys/secret_store.h"
#include "core/model/project.h"
#include "core/params/voice_chain.h"
#include "core/text/unicode_text.h"
#include "media/analysis/media_analysis.h"
#include "media/auphonic/auphonic_folder.h"
#include "media/auphonic/auphonic_texts.h"
#include "media/jobs/job_context.h"

namespace corvelin::auphonic_jobs {
namespace {

using auphonic::AuphonicFolder;
using auphonic::AuphonicJob;
using auphonic::AuphonicPhase;
using auphonic::AuphonicPreset;

// The mutex guards both fields; read or replace them only while holding it.
struct Registry {
  std::mutex mutex;
  std::shared_ptr<SecretStore> store;
  std::optional<std::string> address;
};

// A function-local static is made on first use, and the language makes that safe when several
// threads arrive at once.
Registry& registry() {
  static Registry instance;
  return instance;
}

AuphonicFolder folder_of(const project_folder::ProjectFolder& folder) {
  return AuphonicFolder::for_project(folder.folder());
}

// Rough shares of the whole for the progress bar, rising with the phases. Phases not named, such
// as Done and Failed, count as 1.0, and so would a newly added phase until it gets a case of its
// own.
double phase_fraction(AuphonicPhase phase) {
  switch (phase) {
    case AuphonicPhase::Waiting: return 0.05;
    case AuphonicPhase::Created: return 0.15;
    case AuphonicPhase::Uploaded: return 0.35;
    case AuphonicPhase::Started: return 0.5;
    case AuphonicPhase::Downloaded: return 0.9;
    default: return 1.0;
  }
}

}  // namespace

// Both ensure and cancel build the id here; if the two ever differed, cancel would miss the
// scheduler's job.
std::string job_id(const AuphonicTarget& target) {
  return fmt::format("auphonic:{}:{}", target.media_id, auphonic::word(target.preset));
}

AuphonicPreset preset_of(const VoiceStep& step) {
  const std::string text = step.text("preset");
  return text == "aligned" || text == "without-studio-voice" ? AuphonicPreset::Aligned : AuphonicPreset::StudioVoice;
}

std::string TargetState::describe() const {
  switch (kind) {
    case Kind::Consent: return "waiting for your OK to upload";
    case Kind::Key: return "waiting for an Auphonic key (Settings)";
    case Kind::Job: break;
  }
  // No job is normal here: the target may run, but nothing has been saved for the current file
  // yet.
  return job ? auphonic::describe(*job) : "starting";
}

std::string TargetState::word() const {
  switch (kind) {
    case Kind::Consent: return "consent";
    case Kind::Key: return "key";
    case Kind::Job: break;
  }
  return job ? std::string(auphonic::word(job->phase)) : "starting";
}

void set_key_store(std::shared_ptr<SecretStore> store) {
  std::lock_guard guard(registry().mutex);
  registry().store = std::move(store);
}

void set_service_address(std::optional<std::string> base) {
  std::lock_guard guard(registry().mutex);
  registry().address = std::move(base);
}

std::optional<std::string> key() {
  std::shared_ptr<SecretStore> store;
  {
    std::lock_guard guard(registry().mutex);
    // The copied pointer keeps the store alive for the call below, even if set_key_store replaces
    // it meanwhile.
    store = registry().store;
  }
  if (!store) return std::nullopt;
  std::optional<std::string> secret = store->secret(kKeyName);  // asked without the lock: it may be slow
  // Trimming serves the test for blankness only; a key such as " key-123 " is returned with its
  // spaces.
  if (!secret || trim_whitespace_and_newlines(*secret).empty()) return std::nullopt;
  return secret;
}

std::optional<AuphonicClient> client() {
  std::optional<std::string> found = key();
  if (!found) return std::nullopt;
  std::optional<std::string> address;
  {
    std::lock_guard guard(registry().mutex);
    address = registry().address;
  }
  if (address) return AuphonicClient::with(*address, *found, URLSessionTransport::create());
  return AuphonicClient::create(*found);
}

// The set removes repeats and gives the result its order. Tracks are not asked whether they are
// muted, so a muted track's clips count as well.
std::vector<AuphonicTarget> targets(const Project& project) {
  std::set<AuphonicTarget> found;
  for (const Track& track : project.audioTracks) {
    for (const Clip& clip : track.clips) {
      // This is a temporary copy kept alive by the reference until the end of the loop body. The
      // chain and step below may point into it, so they must not be kept longer.
      const std::optional<VoiceChain>& own = clip.audio ? clip.audio->voiceChain : std::nullopt;
      // A clip's own chain replaces the track's as a whole. If it has no active auphonic step, the
      // clip sends nothing, even when the track's chain has one.
      const std::optional<VoiceChain>& chain = own ? own : track.voiceChain;
      if (!chain) continue;
      const VoiceStep* step = chain->active(VoiceStepKind::auphonic);
      const MediaContent* media = clip.content.as_media();
      if (!step || !media) continue;
      const MediaItem* item = project.media_item(media->mediaID);
      if (!item || !item->hasAudio) continue;
      found.insert({item->id, preset_of(*step)});
    }
  }
  return {found.begin(), found.end()};
}

// The order of the checks decides what the person sees. A finished job for the current file comes
// first, as it needs neither consent nor key; then consent, then the key, so the key store is not
// asked before consent is given. An unfinished job without a key therefore shows as waiting for
// the key.
TargetState state(const project_folder::ProjectFolder& folder, const Project& project, const AuphonicTarget& target) {
  const AuphonicFolder jobs = folder_of(folder);
  std::optional<AuphonicJob> job = jobs.job(target.media_id, target.preset);
  if (job) {
    const MediaItem* item = project.media_item(target.media_id);
    // A job made from another file (replaced on disk, or an item since removed) counts as none.
    if (!item || job->source_stamp != auphonic::source_stamp(folder.url(*item))) job.reset();
  }
  if (job && auphonic::is_final(job->phase)) return TargetState::of(std::move(job));
  if (!jobs.consent()) return TargetState::consent();
  if (!key()) return TargetState::key();
  return TargetState::of(std::move(job));
}

// Goes through all targets and passes over those that wait or have ended, so one blocked file does
// not hold back the others.
void ensure(const std::shared_ptr<MediaAnalysis>& analysis, const Project& project) {
  if (!analysis) return;
  const std::vector<AuphonicTarget> wanted = targets(project);
  if (wanted.empty()) return;
  const project_folder::ProjectFolder& folder = analysis->folder();
  for (const AuphonicTarget& target : wanted) {
    TargetState now = state(folder, project, target);
    if (now.kind != TargetState::Kind::Job) continue;
    if (now.job && auphonic::is_final(now.job->phase)) continue;
    const MediaItem* item = project.media_item(target.media_id);
    if (!item) continue;
    // The key is read again here and may have gone since state looked, hence the second check.
    std::optional<AuphonicClient> made = client();
    if (!made) continue;
    AuphonicRun run{folder_of(folder), std::move(*made), folder.url(*item), item->id, item->path, {}, {}, {},
                    target.preset};
    std::weak_ptr<JobScheduler> scheduler = analysis->scheduler();
    analysis->scheduler()->submit(job_id(target), item->id, AnalysisKind::isolatedVoice, Qos::utility,
                                  [run = std::move(run)](JobContext& context) mutable -> Result<void, MediaError> {
                                    // The hooks are set inside the job because report and
                                    // cancelled need the JobContext, which is there only once the
                                    // scheduler runs it. That is also why the lambda is mutable.
                                    run.report = [&context](const AuphonicJob& job) {
                                      context.progress_message(phase_fraction(job.phase),
                                                               "Auphonic: " + auphonic::describe(job));
                                    };
                                    run.sleep = [](double seconds) {
                                      if (seconds > 0)
                                        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
                                    };
                                    // check_cancellation gives an error once the job is cancelled,
                                    // so the answer is turned round.
                                    run.cancelled = [&context] { return !context.check_cancellation(); };
                                    auto done = run_job(run);
                                    if (done) return {};
                                    // A run that stopped because of a cancellation also comes back
                                    // as an error; asking again keeps it from being reported as a
                                    // failure.
                                    if (!context.check_cancellation()) return unexpected(cancellation_error());
                                    return unexpected(MediaError::failed(done.error().message()));
                                  });
  }
}

void retry(const std::shared_ptr<MediaAnalysis>& analysis, const Project& project, const AuphonicTarget& target) {
  if (!analysis) return;
  (void)corvelin::retry(folder_of(analysis->folder()), target.media_id, target.preset);  // the state tells
  // Must follow the reset: ensure passes over jobs in a final phase, so a failed one would stay as
  // it is. It covers the whole project, so other waiting targets may start too.
  ensure(analysis, project);
}

// Needs no Project, so a job can be stopped even after its clip or media item was removed.
void cancel(const std::shared_ptr<MediaAnalysis>& analysis, const AuphonicTarget& target) {
  if (!analysis) return;
  (void)request_cancel(folder_of(analysis->folder()), target.media_id, target.preset);  // the state tells
  analysis->scheduler()->cancel_id(job_id(target));
}

// Files are told apart by media id, and the first target of each sets its place in the list. An id
// that the project no longer has is left out.
std::vector<UploadPlanFile> upload_plan(const Project& project, const std::vector<AuphonicTarget>& targets) {
  std::vector<UploadPlanFile> files;
  std::set<std::string> listed;
  for (const AuphonicTarget& target : targets) {
    if (listed.contains(target.media_id)) continue;
    const MediaItem* item = project.media_item(target.media_id);
    if (!item) continue;
    listed.insert(target.media_id);
    const double seconds = item->duration ? std::max(0.0, item->duration->seconds()) : 0.0;
    // The length is shown as it is, but the cost is counted from at least 180 seconds: 90 s costs
    // 180 / 3600 = 0.05 hours and 600 s costs about 0.1667. A file of unknown length counts as 0 s
    // and so also costs 0.05.
    files.push_back({item->id, item->path, seconds, std::max(seconds, 180.0) / 3600});
  }
  return files;
}

}  // namespace corvelin::auphonic_jobs
