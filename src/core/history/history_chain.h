#pragma once
// Rebuilding the clips of earlier revisions from the history log: starting from the clips of the
// current revision, each record going back is undone on the clips alone (clips it added taken out,
// clips it moved put back, clips it removed or changed restored as they were). A walk stops at an
// "opened" record: the log did not follow the project across it.

#include <cstdint>
#include <variant>
#include <vector>

#include "core/editing/edit_error.h"
#include "core/history/history_record.h"
#include "core/history/timeline_clips.h"
#include "core/result.h"

namespace corvelin {

struct HistoryChainError {
  // The revision asked for is newer than the project's.
  struct Edit {
    EditError error;
    friend bool operator==(const Edit&, const Edit&) = default;
  };
  // The log has no unbroken record of this revision, the first one the walk could not step back over.
  struct NotRecorded {
    std::int64_t revision = 0;
    friend bool operator==(const NotRecorded&, const NotRecorded&) = default;
  };

  std::variant<Edit, NotRecorded> value;

  friend bool operator==(const HistoryChainError&, const HistoryChainError&) = default;
};

// What a walk found, oldest first: the records of the revisions after the target up to the current
// one, and the clips of every revision from the target to the current one (one entry more; the last
// is the current clips).
struct HistoryWalk {
  std::vector<HistoryRecord> records;
  std::vector<TimelineClips> clips;

  friend bool operator==(const HistoryWalk&, const HistoryWalk&) = default;
};

struct HistoryChain {
  // Walks `records` (oldest first, as the recorder gives them) back from `current` revision, whose
  // clips are `current_clips`, to `target`. Of two records of one revision the newer counts; records
  // above the current revision are stepped over.
  static Result<HistoryWalk, HistoryChainError> walk(const std::vector<HistoryRecord>& records,
                                                     const TimelineClips& current_clips, std::int64_t current,
                                                     std::int64_t target);
};

}  // namespace corvelin
