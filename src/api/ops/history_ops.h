#pragma once
// Stepping back and forth through a project's changes (the coordinator's own steps first, then the engine
// edit record's), reading what happened, and waiting for the next change; with the two small records the
// status operation reports (who holds the project, review entries still waiting for the person).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/events/service_event.h"
#include "api/session/session_lock.h"
#include "core/history/edit_place.h"
#include "core/history/history_record.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/date.h"
#include "media/analysis_model/analysis_types.h"

namespace corvelin {

class EngineService;
struct ReviewEntry;

enum class StepDirection { undo, redo };

struct UndoResult {
  std::string action;  // "undo" or "redo"
  std::int64_t revision = 0;
  std::string label;
  std::string author;
  std::optional<std::int64_t> count;
  std::optional<std::vector<std::string>> labels;
  std::optional<std::vector<std::string>> authors;

  friend bool operator==(const UndoResult&, const UndoResult&) = default;
};

// One step undo would take back.
struct HistoryEntry {
  std::string label;
  std::string author;
  std::optional<EditPlace> place;  // written as "start", "end" and "tracks"

  static HistoryEntry create(std::string label, std::string author, std::optional<EditPlace> place);

  friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

// One record of the project's edit history.
struct HistoryEdit {
  std::int64_t revision = 0;
  HistoryRecordKind kind = HistoryRecordKind::edit;
  std::string label;
  std::string author;
  Date date;
  std::optional<EditPlace> place;
  std::optional<std::string> summary;

  static HistoryEdit from_record(const HistoryRecord& record);

  friend bool operator==(const HistoryEdit&, const HistoryEdit&) = default;
};

struct HistoryResult {
  std::int64_t revision = 0;
  std::vector<HistoryEntry> undo;  // the next step first
  std::optional<std::string> redo;
  std::vector<ServiceEvent> events;  // oldest first
  std::vector<HistoryEdit> edits;    // oldest first; the key is left out when empty
};

struct WatchResult {
  std::int64_t revision = 0;
  bool changed = false;
  std::vector<ServiceEvent> events;
  std::vector<JobStatus> jobs;
};

// Who holds the project, from its lock record.
struct OwnerInfo {
  std::string owner;  // "app" or "cli"
  std::int32_t pid = 0;
  Date started;
  std::optional<std::int64_t> port;

  static OwnerInfo from_lock(const SessionLock& lock);

  friend bool operator==(const OwnerInfo&, const OwnerInfo&) = default;
};

// A review entry still waiting for the person.
struct PendingReview {
  std::string label;
  std::string author;
  Date date;
  std::vector<std::string> clipIDs;
  std::int64_t removals = 0;

  static PendingReview from_entry(const ReviewEntry& entry);

  friend bool operator==(const PendingReview&, const PendingReview&) = default;
};

template <>
struct JsonCodec<UndoResult> {
  static Json write(const UndoResult& result);
};
template <>
struct JsonCodec<HistoryEntry> {
  static Json write(const HistoryEntry& entry);
};
template <>
struct JsonCodec<HistoryEdit> {
  static Json write(const HistoryEdit& edit);
};
template <>
struct JsonCodec<HistoryResult> {
  static Json write(const HistoryResult& result);
};
template <>
struct JsonCodec<WatchResult> {
  static Json write(const WatchResult& result);
};
template <>
struct JsonCodec<OwnerInfo> {
  static Json write(const OwnerInfo& owner);
};
template <>
struct JsonCodec<PendingReview> {
  static Json write(const PendingReview& review);
};

namespace history_ops {

// Up to `count` steps (1 when absent) through the coordinator, falling back to the engine edit record;
// running out after at least one step is no failure.
Result<UndoResult, ServiceError> steps(EngineService& service, StepDirection direction,
                                       std::optional<std::int64_t> expected, std::optional<std::int64_t> count);
// At most `limit` (20 when absent; negative counts as 0) entries of each list.
HistoryResult history(EngineService& service, std::optional<std::int64_t> limit);
// Waits up to `timeout` seconds (30 when absent, clamped to 0-600) for a revision above `revision`.
WatchResult watch(EngineService& service, std::optional<std::int64_t> revision, std::optional<double> timeout);

}  // namespace history_ops

}  // namespace corvelin
