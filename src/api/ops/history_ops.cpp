/*
 * Moves a project back and forth through its edits, reports what has happened to it, and waits for
 * the next change. A step is tried on the coordinator first; when that has nothing to give, the
 * step comes from the headless record, whose stored project is reloaded through the coordinator.
 * Stepping runs under the service's edit lock, while coordinator handles are held just for short
 * scopes and released before records or events are read. The codecs turn the results into JSON,
 * and the registrars at the end bind the functions to their service operations during static
 * initialisation.
 */
#include "api/ops/history_ops.h"

#include <algorithm>
#include <mutex>

#include "api/ops/headless_history.h"
#include "api/seams/analysis_source.h"
#include "api/service/basic_requests.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/history/history_recorder.h"
#include "core/json/containers.h"
#include "core/json/obj_out.h"
#include "core/review/review_recorder.h"
#include "core/review/review_records.h"

namespace corvelin {
namespace {

// The keys go straight into the caller's object, not into a nested one, so an absent place leaves
// all three keys out.
void put_place(ObjOut& out, const std::optional<EditPlace>& place) {
  if (!place) return;
  out.put("start", place->start).put("end", place->end).put("tracks", place->tracks);
}

// The last `limit` items, oldest first.
template <class T>
std::vector<T> last(std::vector<T> items, std::size_t limit) {
  // Erasing from the front keeps the order of what stays: five items with a limit of 2 lose the
  // first three. The size check keeps `end() - limit` from pointing before the beginning.
  if (items.size() > limit) items.erase(items.begin(), items.end() - static_cast<std::ptrdiff_t>(limit));
  return items;
}

}  // namespace

HistoryEntry HistoryEntry::create(std::string label, std::string author, std::optional<EditPlace> place) {
  return HistoryEntry{std::move(label), std::move(author), std::move(place)};
}

HistoryEdit HistoryEdit::from_record(const HistoryRecord& record) {
  return HistoryEdit{record.revision, record.kind,  record.label,  record.author,
                     record.date,     record.place, record.summary};
}

OwnerInfo OwnerInfo::from_lock(const SessionLock& lock) {
  return OwnerInfo{std::string(word_of(lock.owner)), lock.pid, lock.started, lock.port};
}

// Removals are reduced to their number here, while the clips are passed on by id.
PendingReview PendingReview::from_entry(const ReviewEntry& entry) {
  return PendingReview{entry.label, entry.author, entry.date, entry.clip_ids(),
                       static_cast<std::int64_t>(entry.removals.size())};
}

Json JsonCodec<UndoResult>::write(const UndoResult& result) {
  return Json::from(ObjOut()
                        .put("action", result.action)
                        .put("revision", result.revision)
                        .put("label", result.label)
                        .put("author", result.author)
                        .put_opt("count", result.count)
                        .put_opt("labels", result.labels)
                        .put_opt("authors", result.authors));
}

Json JsonCodec<HistoryEntry>::write(const HistoryEntry& entry) {
  ObjOut out;
  out.put("label", entry.label).put("author", entry.author);
  put_place(out, entry.place);
  return Json::from(std::move(out));
}

Json JsonCodec<HistoryEdit>::write(const HistoryEdit& edit) {
  ObjOut out;
  out.put("revision", edit.revision)
      .put("kind", edit.kind)
      .put("label", edit.label)
      .put("author", edit.author)
      .put_json("date", edit.date.to_iso_json());
  put_place(out, edit.place);
  out.put_opt("summary", edit.summary);
  return Json::from(std::move(out));
}

// An absent redo and an empty edits list leave their keys out, but undo and events are written
// even when empty, as `[]`.
Json JsonCodec<HistoryResult>::write(const HistoryResult& result) {
  ObjOut out;
  out.put("revision", result.revision)
      .put("undo", result.undo)
      .put_opt("redo", result.redo)
      .put("events", result.events);
  if (!result.edits.empty()) out.put("edits", result.edits);
  return Json::from(std::move(out));
}

Json JsonCodec<WatchResult>::write(const WatchResult& result) {
  return Json::from(ObjOut()
                        .put("revision", result.revision)
                        .put("changed", result.changed)
                        .put("events", result.events)
                        .put("jobs", result.jobs));
}

Json JsonCodec<OwnerInfo>::write(const OwnerInfo& owner) {
  return Json::from(ObjOut()
                        .put("owner", owner.owner)
                        .put("pid", owner.pid)
                        .put_json("started", owner.started.to_iso_json())
                        .put_opt("port", owner.port));
}

Json JsonCodec<PendingReview>::write(const PendingReview& review) {
  return Json::from(ObjOut()
                        .put("label", review.label)
                        .put("author", review.author)
                        .put_json("date", review.date.to_iso_json())
                        .put("clipIDs", review.clipIDs)
                        .put("removals", review.removals));
}

namespace history_ops {
namespace {

// One finished step, in the same form whether the coordinator or the headless record supplied it,
// so that steps() can gather both kinds in one list.
struct Done {
  std::string label;
  std::string author;
  std::int64_t revision = 0;
};

// The label a commit result of an undo or redo carries, without the prefix the coordinator puts on it.
std::string step_label(std::string label, std::string_view prefix) {
  // One prefix at most is removed: "Undo One" becomes "One", and an edit that was itself labelled
  // "Undo" arrives as "Undo Undo" and comes back as "Undo".
  if (label.size() >= prefix.size() && label.starts_with(prefix)) label.erase(0, prefix.size());
  return label;
}

// Makes a single step and expects the caller to hold the edit lock, as steps() does. The
// coordinator handle is let go between the snapshot and the reload, so that lock is what keeps
// other edits made under it out of the gap.
Result<Done, ServiceError> one_step(EngineService& service, StepDirection direction) {
  const bool undoing = direction == StepDirection::undo;
  ProjectSnapshot before;
  std::optional<CommitResult> made;
  {
    auto coordinator = service.coordinator();
    // Taken before the step and under the same handle, because afterwards the old project and
    // revision could no longer be read, and the fallback below hands both to the record.
    before = coordinator->snapshot();
    made = undoing ? coordinator->undo() : coordinator->redo();
  }
  if (made) return Done{step_label(std::move(made->label), undoing ? "Undo " : "Redo "), made->author, made->revision};

  const HeadlessHistory record = HeadlessHistory::for_project(service.session()->file_url());
  // The record is asked for the revision the project has now; once the project has moved on
  // without it, there are no steps to offer.
  HeadlessHistory::State state = record.current(before.revision);
  std::vector<HeadlessHistoryEntry>& steps = undoing ? state.undo : state.redo;
  // steps() recognises these two error codes as having run out, so a new code here needs a change
  // there too.
  if (steps.empty()) {
    return unexpected(undoing ? ServiceError::create(ServiceErrorCode::nothingToUndo, "Nothing to undo.")
                              : ServiceError::create(ServiceErrorCode::nothingToRedo, "Nothing to redo."));
  }
  // The next step to take sits at the back of either list.
  const HeadlessHistoryEntry entry = std::move(steps.back());
  // Set before the reload so that the change it announces goes out as an undo or redo with the
  // bare label, rather than as an ordinary reload.
  service.set_pending_change(
      PendingChange{undoing ? ServiceEventKind::undo : ServiceEventKind::redo, entry.label, entry.author});
  std::int64_t now = 0;
  {
    auto coordinator = service.coordinator();
    // The prefix is added by hand to match what the coordinator puts on its own steps; the result
    // below returns the label without it.
    coordinator->reload(entry.project, std::string(undoing ? "Undo " : "Redo ") + entry.label, entry.author);
    // Read under the same handle as the reload, so this is the revision the reload made and not a
    // later one.
    now = coordinator->revision();
  }
  if (undoing) {
    // The record gets the project as it was before the step, which the opposite step needs, and
    // the new revision to which its lists now belong. After an undo from revision 2 to 3, a redo
    // is looked up at 3.
    record.did_undo(before.revision, *before.project, now);
  } else {
    record.did_redo(before.revision, *before.project, now);
    service.session()->review()->redid(entry.label, entry.author, now, *before.project, entry.project);
  }
  return Done{entry.label, entry.author, now};
}

}  // namespace

Result<UndoResult, ServiceError> steps(EngineService& service, StepDirection direction,
                                       std::optional<std::int64_t> expected, std::optional<std::int64_t> count) {
  const std::int64_t wanted = count.value_or(1);
  // Comes before the lock and the revision check, so a bad count is reported as such even when the
  // expected revision is stale as well.
  if (wanted < 1) return unexpected(ServiceError::create(ServiceErrorCode::badRequest, "`count` must be 1 or more."));

  // Held across the whole loop, so the revision checked below still applies when the first step
  // runs and the steps follow one another without another edit under this lock between them.
  std::lock_guard edit(service.edit_lock());
  if (expected) {
    const std::int64_t now = service.coordinator()->revision();
    if (*expected != now) return unexpected(ServiceError::from(EditError::changed(*expected, now)));
  }

  std::vector<Done> done;
  for (std::int64_t i = 0; i < wanted; ++i) {
    auto step = one_step(service, direction);
    if (!step) {
      // Running out is an error just for the first step. Asking for 3 steps when 2 exist makes
      // both and succeeds with a count of 2; a different error ends the call with that error.
      const bool ran_out = step.error().code == "nothingToUndo" || step.error().code == "nothingToRedo";
      if (!done.empty() && ran_out) break;
      return unexpected(std::move(step.error()));
    }
    done.push_back(std::move(*step));
  }

  UndoResult result;
  result.action = direction == StepDirection::undo ? "undo" : "redo";
  // `done` has at least one entry here, since `wanted` is 1 or more and a failing first step has
  // already returned.
  result.revision = done.back().revision;
  result.label = done.back().label;
  result.author = done.back().author;
  result.count = static_cast<std::int64_t>(done.size());
  // The lists follow the order in which the steps were made: undoing "One" and then "Two" gives
  // labels "Two", "One", while the single label above is that of the last step, "One".
  result.labels.emplace();
  result.authors.emplace();
  for (const Done& step : done) {
    result.labels->push_back(step.label);
    result.authors->push_back(step.author);
  }
  return result;
}

HistoryResult history(EngineService& service, std::optional<std::int64_t> limit_asked) {
  // The negative case is cut off before the cast, since -3 as an unsigned size would become a huge
  // limit instead of 0.
  const std::size_t limit = static_cast<std::size_t>(std::max<std::int64_t>(limit_asked.value_or(20), 0));
  HistoryResult result;
  std::vector<UndoEntry> undo;
  std::optional<Step> redo;
  {
    auto coordinator = service.coordinator();
    // Revision, undo steps and redo are read under one handle so that they describe the same
    // moment.
    result.revision = coordinator->revision();
    undo = coordinator->undo_steps(limit);
    redo = coordinator->next_steps().redo;
  }
  for (const UndoEntry& step : undo)
    result.undo.push_back(HistoryEntry::create(step.label, step.author, EditPlace::between(*step.before, *step.after)));
  if (redo) result.redo = redo->label;

  // The record is read just when the coordinator offers neither direction, in the same order of
  // preference as one_step().
  if (undo.empty() && !redo) {
    const HeadlessHistory record = HeadlessHistory::for_project(service.session()->file_url());
    const HeadlessHistory::State state = record.current(result.revision);
    // The record keeps its newest step at the back, so it is walked in reverse to put the next
    // step first.
    for (auto it = state.undo.rbegin(); it != state.undo.rend() && result.undo.size() < limit; ++it)
      result.undo.push_back(HistoryEntry::create(it->label, it->author, it->place));
    if (!state.redo.empty()) result.redo = state.redo.back().label;
  }

  result.events = last(service.events().recent_changes(), limit);
  std::vector<HistoryRecord> records = service.session()->history()->records();
  for (const HistoryRecord& record : last(std::move(records), limit))
    result.edits.push_back(HistoryEdit::from_record(record));
  return result;
}

WatchResult watch(EngineService& service, std::optional<std::int64_t> revision, std::optional<double> timeout_asked) {
  // Without a revision the wait starts from the present one, so changes made before the call don't
  // end it.
  const std::int64_t base = revision ? *revision : service.coordinator()->revision();
  double timeout = timeout_asked.value_or(30);
  // NaN counts as no wait at all.
  if (!(timeout > 0)) timeout = 0;
  timeout = std::min(timeout, 600.0);

  // An event without a revision counts as 0 and therefore does not pass for a base of 0 or more.
  const auto above_base = [base](const ServiceEvent& event) { return event.revision.value_or(0) > base; };
  (void)service.events().next([&] { return service.coordinator()->revision() > base; }, above_base, timeout);

  WatchResult result;
  // What the wait returned is ignored and the state is read afresh, so a timeout, a new event and
  // a revision that was already higher all take the same path to the answer.
  result.revision = service.coordinator()->revision();
  result.changed = base < result.revision;
  // This reads the recent changes rather than the event that ended the wait, so changes made
  // between `base` and the call are reported too.
  for (ServiceEvent& event : service.events().recent_changes())
    if (above_base(event)) result.events.push_back(std::move(event));
  result.jobs = service.analysis()->jobs();
  return result;
}

namespace {

using namespace service_requests;

const operation_catalogue::Registrar undo_operation(
    ServiceOperation::undo,
    operation_catalogue::typed<UndoRequest>([](EngineService& service, const UndoRequest& request, const CallContext&) {
      return steps(service, StepDirection::undo, request.expectedRevision, request.count);
    }));

const operation_catalogue::Registrar redo_operation(
    ServiceOperation::redo,
    operation_catalogue::typed<RedoRequest>([](EngineService& service, const RedoRequest& request, const CallContext&) {
      return steps(service, StepDirection::redo, request.expectedRevision, request.count);
    }));

// history() returns a plain result, so the lambda names its return type to have it wrapped as a
// success; watch below does the same.
const operation_catalogue::Registrar history_operation(
    ServiceOperation::history,
    operation_catalogue::typed<HistoryRequest>([](EngineService& service, const HistoryRequest& request,
                                                  const CallContext&) -> Result<HistoryResult, ServiceError> {
      return history(service, request.limit);
    }));

const operation_catalogue::Registrar watch_operation(
    ServiceOperation::watch,
    operation_catalogue::typed<WatchRequest>([](EngineService& service, const WatchRequest& request,
                                                const CallContext&) -> Result<WatchResult, ServiceError> {
      return watch(service, request.revision, request.timeout);
    }));

}  // namespace
}  // namespace history_ops
}  // namespace corvelin
