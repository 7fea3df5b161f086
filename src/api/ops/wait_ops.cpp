/*
 * Holds a caller until background work is over, a deadline passes, the service is cancelled or the
 * caller goes away. One loop in wait calls a pass that builds fresh finished and pending lists,
 * and stops once nothing is pending. For an analysis kind, the pass asks for the state of a list
 * of needs fixed at the start. For jobs and exports, an object remembers the ids it has seen
 * active between passes, because ended work is told apart only by having been seen earlier. The
 * end of the code registers the operation with the real clock.
 */
#include "api/ops/wait_ops.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "api/errors/copy_error.h"
#include "api/errors/decoding_error_text.h"
#include "api/ops/render_jobs.h"
#include "api/ops/resolve_media.h"
#include "api/seams/analysis_source.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"
#include "media/analysis/matte/rvm_matte.h"

namespace corvelin {

// Fills the four fields every item has; progress, message, words and mode are left for the
// builders that know them.
WaitItem WaitItem::create(std::string kind, std::optional<std::string> media_id, std::string path, std::string state) {
  WaitItem item;
  item.kind = std::move(kind);
  item.mediaID = std::move(media_id);
  item.path = std::move(path);
  item.state = std::move(state);
  return item;
}

// Works on the state's text. Any other word, such as "waiting" or "queued", counts as pending, so
// a new final state has to be added here or an analysis wait would run to its deadline.
bool WaitItem::finished() const {
  return state == "done" || state == "ready" || state == "failed" || state == "cancelled";
}

Result<WaitRequest, DecodeError> JsonCodec<WaitRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  WaitRequest request;
  request.media = TRY(o.opt<std::vector<std::string>>("media"));
  // The reader's own sentence reaches the caller as it is, without the usual rewording of word lists.
  if (auto what = o.opt<WaitTarget>("what")) {
    request.what = *what;
  } else if (const Json* raw = o.raw("what"); raw && raw->as_string()) {
    // Only a text value comes here, that is, a word that names no target. A value of another type,
    // such as a number, keeps its ordinary decode error in the last branch.
    return unexpected(
        decoding_error_text::passthrough(ServiceError::create(ServiceErrorCode::badRequest, what.error().message)));
  } else {
    return unexpected(std::move(what.error()));
  }
  // The range isn't checked here; wait brings zero, negative, not-a-number and overlong values
  // into bounds.
  request.timeout = TRY(o.opt<double>("timeout"));
  return request;
}

Json JsonCodec<WaitItem>::write(const WaitItem& item) {
  return Json::from(ObjOut()
                        .put("kind", item.kind)
                        .put_opt("mediaID", item.mediaID)
                        .put("path", item.path)
                        .put("state", item.state)
                        .put_opt("progress", item.progress)
                        .put_opt("message", item.message)
                        .put_opt("words", item.words)
                        .put_opt("mode", item.mode));
}

Json JsonCodec<WaitResult>::write(const WaitResult& result) {
  return Json::from(ObjOut()
                        .put("what", result.what)
                        .put("done", result.done)
                        .put("timedOut", result.timedOut)
                        .put("elapsed", result.elapsed)
                        .put("finished", result.finished)
                        .put("pending", result.pending)
                        .put_opt("note", result.note));
}

namespace wait_ops {
namespace {

using Clock = std::chrono::steady_clock;

struct Lists {
  std::vector<WaitItem> finished;
  std::vector<WaitItem> pending;
};

// Takes the items by value so it can move them out, and keeps their order within each list.
void split(std::vector<WaitItem> items, Lists& lists) {
  for (WaitItem& item : items) (item.finished() ? lists.finished : lists.pending).push_back(std::move(item));
}

// Holds copies of both parts, so later passes don't have to look anything up in the project.
struct NeedEntry {
  AnalysisNeedsNeed need;
  MediaItem item;
};

// Chooses what an analysis wait watches. With files named, each one must give at least one entry
// or the whole call fails. With none named, every need of the kind is taken, and an empty list
// simply makes the wait finish on its first pass.
Result<std::vector<NeedEntry>, ServiceError> need_entries(seams::AnalysisSource& analysis, AnalysisKind kind,
                                                          const Project& project,
                                                          const std::vector<MediaItem>& resolved) {
  std::vector<AnalysisNeedsNeed> needs = analysis.needs(project);
  std::erase_if(needs, [&](const AnalysisNeedsNeed& need) { return need.kind != kind; });
  std::vector<NeedEntry> entries;
  if (!resolved.empty()) {
    for (const MediaItem& item : resolved) {
      bool any = false;
      for (const AnalysisNeedsNeed& need : needs) {
        if (need.media_id != item.id) continue;
        // One file can have several needs of a kind, for example mattes in two modes, and each
        // becomes its own entry.
        entries.push_back({need, item});
        any = true;
      }
      if (any) continue;
      // With no need and no ready result, nothing would ever end the wait for this file, so the
      // caller gets the reason at once instead of a timeout.
      if (!analysis.is_ready(kind, item))
        return unexpected(ServiceError::create(ServiceErrorCode::invalid, nothing_makes(kind, item)));
      // A ready result can exist without a current need. An entry with just the media id and the
      // kind lets wait_item report it like the others.
      AnalysisNeedsNeed cached;
      cached.media_id = item.id;
      cached.kind = kind;
      entries.push_back({std::move(cached), item});
    }
    return entries;
  }
  // A need whose media is no longer in the project is left out, since there is no item to report
  // on.
  for (const AnalysisNeedsNeed& need : needs)
    if (const MediaItem* item = project.media_item(need.media_id)) entries.push_back({need, *item});
  return entries;
}

// Each pass of a jobs wait: the live jobs of the filter, with what was seen running or queued since the start.
class JobsLoop {
 public:
  // An empty filter means the jobs of all files, not of none.
  JobsLoop(EngineService& service, const std::vector<MediaItem>& resolved) : service_(service) {
    for (const MediaItem& item : resolved) filter_.insert(item.id);
  }

  Lists pass() {
    std::map<std::string, std::string> paths;
    {
      // The paths are read anew on each pass, so a file renamed during the wait shows its current
      // path. They are copied, and the block lets go of the snapshot before the jobs are asked
      // for.
      auto snapshot = service_.coordinator()->snapshot();
      for (const MediaItem& item : snapshot.project->media) paths.emplace(item.id, item.path);
    }
    std::vector<JobStatus> jobs = service_.analysis()->jobs();
    if (!filter_.empty()) std::erase_if(jobs, [&](const JobStatus& job) { return !filter_.contains(job.mediaID); });
    const auto active = [](const JobStatus& job) {
      return job.state == JobState::queued || job.state == JobState::running;
    };
    // Ids are noted while a job is active. One that had already ended before the first pass is
    // therefore not reported, while one seen running in pass 1 and done in pass 2 moves from
    // pending to finished.
    for (const JobStatus& job : jobs)
      if (active(job) && std::find(seen_.begin(), seen_.end(), job.id) == seen_.end()) seen_.push_back(job.id);
    // The pointers lead into jobs, so that vector must not change from here to the end of the
    // pass.
    std::map<std::string, const JobStatus*> by_id;
    for (const JobStatus& job : jobs) by_id.emplace(job.id, &job);
    const auto path_of = [&](const JobStatus& job) -> std::optional<std::string> {
      if (auto found = paths.find(job.mediaID); found != paths.end()) return found->second;
      return std::nullopt;
    };
    Lists lists;
    for (const std::string& id : seen_) {
      auto found = by_id.find(id);
      // A job that has dropped out of the list is in neither result list, and one that is active
      // again belongs to pending.
      if (found == by_id.end() || active(*found->second)) continue;
      lists.finished.push_back(wait_item_job(*found->second, path_of(*found->second)));
    }
    // This goes through all active jobs, including those that began after the wait did, so new
    // work prolongs the wait.
    for (const JobStatus& job : jobs)
      if (active(job)) lists.pending.push_back(wait_item_job(job, path_of(job)));
    return lists;
  }

 private:
  EngineService& service_;
  std::set<std::string> filter_;
  // Kept between passes, in the order the jobs were first seen, which is also the order of the
  // finished list.
  std::vector<std::string> seen_;
};

// Each pass of an export wait: the exports running now, and those seen running since the start that are not.
class ExportsLoop {
 public:
  // Subscribes on construction, before the first pass reads the running exports, so that an export
  // ending soon after has its event waiting here.
  explicit ExportsLoop(EngineService& service)
      : service_(service), subscription_(std::make_unique<http::EventSubscription>(service.events().subscribe())) {}

  // Takes an export as ended when an earlier pass saw it and the service no longer lists it as
  // running. The events only supply the details, such as the final state and output.
  Lists pass() {
    drain();
    const std::vector<ExportJob> running = render_jobs::running_exports(service_);
    for (const ExportJob& job : running)
      if (std::find(seen_.begin(), seen_.end(), job.id) == seen_.end()) seen_.push_back(job.id);
    Lists lists;
    for (const std::string& id : seen_) {
      if (std::any_of(running.begin(), running.end(), [&](const ExportJob& job) { return job.id == id; })) continue;
      if (auto reported = reported_.find(id); reported != reported_.end()) {
        lists.finished.push_back(wait_item_export(reported->second));
      } else {
        // With no event kept, only the id is known, and items don't carry it, so this one has an
        // empty path.
        ExportJob ended = ExportJob::create(id, "", "");
        ended.progress = 1;
        ended.state = ExportJobState::done;
        lists.finished.push_back(wait_item_export(ended));
      }
    }
    for (const ExportJob& job : running) lists.pending.push_back(wait_item_export(job));
    return lists;
  }

 private:
  // Reads all that has arrived. Events about other things are dropped, and a later event for the
  // same export replaces the earlier one.
  void drain() {
    for (;;) {
      auto received = subscription_->receive_now();
      // The value is looked at before the closed flag, so an event that did arrive is kept before
      // the subscription is replaced.
      if (received.value) {
        if (received.value->kind == ServiceEventKind::export_ && received.value->export_)
          reported_.insert_or_assign(received.value->export_->id, *received.value->export_);
        continue;
      }
      // A subscription that fell too far behind is closed by the hub: take a new one; the running exports
      // still come from the service, so nothing running is lost.
      if (received.closed) subscription_ = std::make_unique<http::EventSubscription>(service_.events().subscribe());
      return;
    }
  }

  EngineService& service_;
  std::unique_ptr<http::EventSubscription> subscription_;
  // The latest event by export id. It can hold exports that no pass saw running; these stay out of
  // the result because pass goes by seen_.
  std::map<std::string, ExportJob> reported_;
  std::vector<std::string> seen_;
};

}  // namespace

// The steady clock isn't moved by changes to the system time, so the deadline holds. Both
// functions are passed in, which lets a caller of wait supply its own time.
WaitClock WaitClock::system() {
  return {[] { return Clock::now(); }, [](std::chrono::nanoseconds span) { std::this_thread::sleep_for(span); }};
}

ServiceError cancelled_error() { return ServiceError::from(CopyError::cancel()); }

// No value means that the target isn't an analysis kind, and wait then uses one of the two loops
// that remember ids.
std::optional<AnalysisKind> kind_of(WaitTarget target) {
  switch (target) {
    case WaitTarget::transcript: return AnalysisKind::transcript;
    case WaitTarget::matte: return AnalysisKind::matte;
    case WaitTarget::proxy: return AnalysisKind::proxy;
    case WaitTarget::voice: return AnalysisKind::isolatedVoice;
    case WaitTarget::jobs:
    case WaitTarget::export_: break;
  }
  return std::nullopt;
}

// The text goes to the caller as the error of need_entries, so it says why nothing is coming and,
// for a transcript or matte, what would start it.
std::string nothing_makes(AnalysisKind kind, const MediaItem& item) {
  switch (kind) {
    case AnalysisKind::proxy:
      return fmt::format("{} gets no proxy: they're made for large video on the timeline, and it isn't one.",
                         item.path);
    case AnalysisKind::transcript:
      // Checked first, because asking for a transcript as the next sentence suggests wouldn't help
      // a file without sound.
      if (!item.hasAudio) return fmt::format("{} has no sound, so it has no transcript.", item.path);
      return fmt::format(
          "Nothing makes a transcript of {}: the engine makes them for camera takes, what's on a speech track and "
          "files "
          "someone asked for. `nimbrello transcribe {}` asks for one and waits for it.",
          item.path, item.id);
    case AnalysisKind::matte:
      return fmt::format(
          "Nothing makes a cutout matte of {}: no clip of it on the timeline has its cutout on. Turn one on "
          "(updateClip with video.cutout.enabled) and the matte is made.",
          item.path);
    default: return fmt::format("Nothing makes {} for {}.", word_of(kind), item.path);
  }
}

// Turns the analysis state into an item. It starts as "waiting", and a state that no branch below
// matches stays so and counts as pending.
WaitItem wait_item(seams::AnalysisSource& analysis, const AnalysisNeedsNeed& need, const MediaItem& item) {
  WaitItem out = WaitItem::create(std::string(word_of(need.kind)), item.id, item.path, "waiting");
  if (need.matte_mode) out.mode = std::string(word_of(*need.matte_mode));
  const MediaAnalysisResultState state = analysis.state(need, item);
  using S = MediaAnalysisResultState;
  // This and the unavailable case are reported as "failed", a final state, so that such a file
  // can't hold the wait until the deadline.
  if (state.is<S::NotApplicable>()) {
    out.state = "failed";
    out.message = fmt::format("{} doesn't apply to this file.", word_of(need.kind));
  } else if (state.is<S::Unavailable>()) {
    out.state = "failed";
    out.message = "The engine can't read the file. Is it missing? (`nimbrello relink` finds moved files.)";
  } else if (state.is<S::Queued>()) {
    out.state = "queued";
  } else if (const auto* running = std::get_if<S::Running>(&state.value)) {
    out.state = "running";
    out.progress = running->progress;
  } else if (state.is<S::Ready>()) {
    out.state = "ready";
    if (need.kind == AnalysisKind::matte && analysis.matte_built_in(item))
      out.message = "made with the system's own cutout";
    // The count is added only if the transcript can be had; otherwise the item is still "ready",
    // just without words.
    if (need.kind == AnalysisKind::transcript)
      if (std::optional<Transcript> transcript = analysis.transcript(item))
        out.words = static_cast<std::int64_t>(transcript->words.size());
  } else if (const auto* failed = std::get_if<S::Failed>(&state.value)) {
    out.state = "failed";
    out.message = failed->message;
  }
  return out;
}

// The media id takes the place of the path when the file is no longer in the project.
WaitItem wait_item_job(const JobStatus& job, const std::optional<std::string>& path) {
  WaitItem out = WaitItem::create(std::string(word_of(job.kind)), job.mediaID, path.value_or(job.mediaID),
                                  std::string(word_of(job.state)));
  if (job.state == JobState::running) out.progress = job.progress;
  if (job.state == JobState::failed) out.message = job.message;
  return out;
}

WaitItem wait_item_export(const ExportJob& job) {
  WaitItem out = WaitItem::create("export", std::nullopt, job.output, std::string(word_of(job.state)));
  // Progress is passed on only while running, so the 1 that ExportsLoop sets on an ended export
  // isn't shown.
  if (job.state == ExportJobState::running) out.progress = job.progress;
  out.message = job.message;
  return out;
}

// Running out of time isn't an error: the result then has timedOut set and lists what is still
// pending. Errors are left for media that can't be resolved, needs nobody fills, cancellation and
// a caller that has gone.
Result<WaitResult, ServiceError> wait(EngineService& service, const WaitRequest& request, const WaitClock& clock,
                                      const CallerGone& gone) {
  const Clock::time_point start = clock.now();
  const WaitTarget target = request.what.value_or(WaitTarget::jobs);
  double timeout = request.timeout.value_or(kDefaultTimeout);
  if (!(timeout > 0)) timeout = 0;  // not-a-number too
  // The cap comes before the conversion to clock ticks, which an infinite or huge number of
  // seconds would overflow. A timeout of -5 becomes 0 and still gets one pass.
  timeout = std::min(timeout, kLongestTimeout);
  const Clock::time_point deadline =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));

  // An analysis wait stays with this version of the project, so edits made meanwhile don't change
  // what it watches. The shared pointer keeps it alive.
  const std::shared_ptr<const Project> project = service.coordinator()->snapshot().project;
  const std::vector<MediaItem> resolved =
      TRY(resolve_media(service, request.media.value_or(std::vector<std::string>{}), *project));
  seams::AnalysisSource& analysis = *service.analysis();
  // Asks for the needed work before the needs are listed, whichever target was chosen, so that the
  // wait isn't for something nobody has requested.
  analysis.request_needed(*project);

  std::function<Lists()> pass;
  // The passes below refer to these two by reference, so they have to live in this function for as
  // long as pass is used.
  std::optional<JobsLoop> jobs;
  std::optional<ExportsLoop> exports;
  if (const std::optional<AnalysisKind> kind = kind_of(target)) {
    // Shared ownership lets std::function copy the callable without copying the list.
    auto entries = std::make_shared<std::vector<NeedEntry>>(TRY(need_entries(analysis, *kind, *project, resolved)));
    pass = [&analysis, entries] {
      std::vector<WaitItem> items;
      for (const NeedEntry& entry : *entries) items.push_back(wait_item(analysis, entry.need, entry.item));
      Lists lists;
      split(std::move(items), lists);
      return lists;
    };
  } else if (target == WaitTarget::jobs) {
    jobs.emplace(service, resolved);
    pass = [&jobs] { return jobs->pass(); };
  } else {
    // The media filter isn't used for exports; all that run are waited for.
    exports.emplace(service);
    pass = [&exports] { return exports->pass(); };
  }

  WaitResult result;
  result.what = target;
  for (;;) {
    // Both checks come before each pass, so a stopped wait returns an error and not the lists
    // gathered so far.
    if (service.cancelled()) return unexpected(cancelled_error());
    if (gone && gone())
      return unexpected(
          ServiceError::create(ServiceErrorCode::unavailable, "The caller went away, so the wait stopped."));
    Lists lists = pass();
    result.finished = std::move(lists.finished);
    result.pending = std::move(lists.pending);
    // Tested before the deadline, so work found finished at the last moment counts as done and not
    // as timed out.
    if (result.pending.empty()) break;
    const Clock::time_point now = clock.now();
    if (now >= deadline) {
      result.timedOut = true;
      break;
    }
    // Never sleeps past the deadline: with 0.2 s left and a longer poll interval it sleeps 0.2 s,
    // then makes a last pass.
    clock.sleep(std::min<Clock::duration>(kPollInterval, deadline - now));
  }
  result.done = result.pending.empty();
  result.elapsed = std::chrono::duration<double>(clock.now() - start).count();
  // Goes by the item's kind, so a jobs wait that met a matte can get the note too. The model is
  // asked about only if there is such an item.
  const auto is_matte = [](const WaitItem& item) { return item.kind == "matte"; };
  if ((std::any_of(result.finished.begin(), result.finished.end(), is_matte) ||
       std::any_of(result.pending.begin(), result.pending.end(), is_matte)) &&
      analysis.matte_model_missing()) {
    result.note = RVMMatte::missing_note();
  }
  return result;
}

}  // namespace wait_ops

namespace {

// A static object, so the operation is registered when the program starts, without a call from
// elsewhere.
const operation_catalogue::Registrar wait_operation(
    ServiceOperation::wait,
    operation_catalogue::typed<WaitRequest>([](EngineService& service, const WaitRequest& request,
                                               const CallContext& caller) {
      return wait_ops::wait(service, request, wait_ops::WaitClock::system(), caller.gone());
    }));

}  // namespace
}  // namespace corvelin
