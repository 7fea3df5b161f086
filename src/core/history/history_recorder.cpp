/*
 * Turns the steps a coordinator commits, and those a crash journal replayed at opening, into
 * records of the history log. `create` decides whether an "opened" record is due, writes the
 * replayed steps at once and then registers an observer for later changes. Both routes write
 * through one helper that puts the pending record first. The observer and the recorder share one
 * heap-allocated state under a mutex, so the recorder object can be moved while its observer stays
 * registered.
 */
#include "core/history/history_recorder.h"

#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

#include "core/numeric/saturating.h"

namespace corvelin {

// What the recorder and its observer share.
struct HistoryRecorder::State {
  // Guards the other members once the observer is registered; `create` fills them before that,
  // without locking.
  std::mutex mutex;
  std::optional<HistoryRecord> pending;  // the "opened" record, until something is written
  std::optional<EditHistoryLog> log;     // none for a project without a file
  bool closed = false;
  DateClock clock;
};

HistoryRecordKind history_record_kind(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::edit: return HistoryRecordKind::edit;
    case ChangeKind::undo: return HistoryRecordKind::undo;
    case ChangeKind::redo: return HistoryRecordKind::redo;
    case ChangeKind::reload: return HistoryRecordKind::reload;
  }
  // Reached only by a value that is none of the kinds listed above.
  return HistoryRecordKind::edit;
}

namespace {

// Writes the pending "opened" record, if any, then `record`.
void write_after_pending(const EditHistoryLog& log, std::optional<HistoryRecord>& pending,
                         const HistoryRecord& record) {
  if (pending) {
    log.append(*pending);
    // Cleared after the append, so if that throws, the record stays pending for the next step.
    pending.reset();
  }
  log.append(record);
}

}  // namespace

ReplayedStepName replayed_step_name(const JournalEntry& entry) {
  // A snapshot entry stands for the whole project even if it also holds a batch: that is how the
  // journal replayed it.
  if (!entry.snapshot && entry.batch) return {HistoryRecordKind::edit, entry.batch->label, entry.batch->author};
  // An entry with neither a snapshot nor a batch also gets here; without a reason it counts as a
  // reload.
  const std::string_view reason = entry.reason ? std::string_view(*entry.reason) : std::string_view("reload");
  // The five characters include the space: "undo Trim clip" gives the label "Trim clip", while a
  // bare "undo" falls through to the reload.
  if (reason.starts_with("undo ")) return {HistoryRecordKind::undo, std::string(reason.substr(5)), "system"};
  if (reason.starts_with("redo ")) return {HistoryRecordKind::redo, std::string(reason.substr(5)), "system"};
  return {HistoryRecordKind::reload, "Reload", "system"};
}

HistoryRecorder::HistoryRecorder(std::optional<std::uint64_t> observer, std::optional<EditHistoryLog> log,
                                 std::shared_ptr<State> state)
    : observer_(observer), log_(std::move(log)), state_(std::move(state)) {}

HistoryRecorder HistoryRecorder::create(ProjectCoordinator& coordinator,
                                        const std::optional<std::filesystem::path>& path,
                                        const std::vector<ReplayedStep>& replayed, DateClock clock, mode_t file_mode) {
  if (!clock) clock = Date::clock();
  std::optional<EditHistoryLog> log;
  if (path) log = EditHistoryLog::create(*path, file_mode);

  std::optional<HistoryRecord> pending;
  if (log) {
    // Trimmed before the last revision is read, so the comparison below is with what the file
    // still holds.
    log->trim();
    const std::optional<std::int64_t> last = log->last_revision();
    // The revision the project file held: before the journal's steps, if any were replayed.
    const std::int64_t opened =
        replayed.empty() ? coordinator.revision() : saturating_sub(replayed.front().entry.revision, 1);
    // An empty `last` differs from any revision, so a log without records gets the line too. With
    // steps 8 and 9 replayed, `opened` is 7, and a log ending at 9 does not continue it.
    if (last != opened) {
      pending = HistoryRecord::create(opened, HistoryRecordKind::opened, "Opened", "system", clock());
    }
    for (const ReplayedStep& step : replayed) {
      ReplayedStepName name = replayed_step_name(step.entry);
      const HistoryRecord record =
          HistoryRecord::change(name.kind, step.entry.revision, std::move(name.label), std::move(name.author),
                                step.entry.date, step.before, step.after);
      write_after_pending(*log, pending, record);
    }
  }

  auto state = std::make_shared<State>();
  state->pending = std::move(pending);
  // Copied, not moved: the constructor below takes this log as well, for `log()`.
  state->log = log;
  state->clock = std::move(clock);

  // The callback can outlive the recorder. Holding the state weakly lets it die with the recorder,
  // after which the callback returns at once.
  const std::weak_ptr<State> weak = state;
  const std::uint64_t id = coordinator.observe([weak](const ChangeEvent& event) {
    const std::shared_ptr<State> held = weak.lock();
    if (!held) return;
    std::lock_guard lock(held->mutex);
    // A change that lacks either project is skipped, since both are dereferenced for the record.
    if (held->closed || !held->log || !event.before || !event.after) return;
    try {
      const HistoryRecord record = HistoryRecord::change(history_record_kind(event.kind), event.revision, event.label,
                                                         event.author, held->clock(), *event.before, *event.after);
      write_after_pending(*held->log, held->pending, record);
    } catch (const std::exception&) {
      // Out of memory while comparing: the step stands without its line; recording never fails it.
    }
  });
  return HistoryRecorder(id, std::move(log), std::move(state));
}

void HistoryRecorder::close(ProjectCoordinator& coordinator) {
  // Done before the state lock is taken, which keeps the order coordinator first, state second.
  if (observer_) {
    coordinator.remove_observer(*observer_);
    observer_.reset();
  }
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
  state_->pending.reset();
}

std::vector<HistoryRecord> HistoryRecorder::records() const {
  if (!state_) return {};
  // One lock covers both reads, so a step written in between cannot make the "opened" record show
  // twice.
  std::lock_guard lock(state_->mutex);
  std::vector<HistoryRecord> out;
  if (state_->log) out = state_->log->records();
  if (state_->pending) out.push_back(*state_->pending);
  return out;
}

}  // namespace corvelin
