#pragma once
// Writes the history log of one open project: one record per step the coordinator commits, undoes,
// redoes or reloads, the steps the crash journal replayed while the project was opened, and an
// "opened" record wherever the log does not continue the revision the project was opened at.
//
// The "opened" record is made when the recorder opens but written only before the first real record,
// so a project opened and closed without a change leaves the log as it was.
//
// Threads: the coordinator's announcer calls the recorder's observer on a committing thread, one
// change at a time in revision order, inside the lock the coordinator's owner holds or (when the owner
// settles the steps itself) after it; the observer takes only the recorder's own state lock, so the
// order is coordinator first, history state second, or the state alone. `records` takes only the state
// lock; `close` is called with the coordinator's lock held, and no change reaches the recorder after it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/coordinator/project_coordinator.h"
#include "core/history/history_log.h"
#include "core/history/history_record.h"
#include "core/model/project.h"
#include "core/project_store/project_journal.h"
#include "core/time/date.h"

namespace corvelin {

// One step that the crash journal replayed onto the project while it was opened.
struct ReplayedStep {
  JournalEntry entry;
  Project before;
  Project after;
};

// The kind, label and author of the record of a replayed step: an edit for a batch; for a snapshot,
// an undo or redo when its reason is "undo " or "redo " and the step's label, else a reload.
struct ReplayedStepName {
  HistoryRecordKind kind = HistoryRecordKind::edit;
  std::string label;
  std::string author;

  friend bool operator==(const ReplayedStepName&, const ReplayedStepName&) = default;
};
ReplayedStepName replayed_step_name(const JournalEntry& entry);

// The kind of history record a change of that kind makes.
HistoryRecordKind history_record_kind(ChangeKind kind);

class HistoryRecorder {
 public:
  // Starts recording the coordinator's project. `path` is the project's history path (none for a
  // project without a file: nothing is recorded then); `replayed` the steps the journal replayed,
  // oldest first. Trims the log, writes the replayed steps, and registers with the coordinator.
  // Called once the coordinator holds the opened project, before any edit reaches it. Records are
  // dated by `clock`; the log's file gets `file_mode` (see EditHistoryLog::create).
  static HistoryRecorder create(ProjectCoordinator& coordinator, const std::optional<std::filesystem::path>& path,
                                const std::vector<ReplayedStep>& replayed, DateClock clock = Date::clock(),
                                mode_t file_mode = 0644);

  HistoryRecorder(HistoryRecorder&&) noexcept = default;
  HistoryRecorder& operator=(HistoryRecorder&&) noexcept = default;
  HistoryRecorder(const HistoryRecorder&) = delete;
  HistoryRecorder& operator=(const HistoryRecorder&) = delete;

  // Stops recording: unregisters from the coordinator and writes nothing more, not even a pending
  // "opened" record.
  void close(ProjectCoordinator& coordinator);

  // The log's records, then the "opened" record while it is still pending.
  std::vector<HistoryRecord> records() const;

  const std::optional<EditHistoryLog>& log() const { return log_; }

 private:
  struct State;

  HistoryRecorder(std::optional<std::uint64_t> observer, std::optional<EditHistoryLog> log,
                  std::shared_ptr<State> state);

  std::optional<std::uint64_t> observer_;
  std::optional<EditHistoryLog> log_;
  std::shared_ptr<State> state_;
};

}  // namespace corvelin
