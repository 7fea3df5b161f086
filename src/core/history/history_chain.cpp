/*
 * Steps back from the current clips one revision at a time, finding each revision's record from
 * the end of the log and undoing it on a copy of the clips reached so far. Both result lists grow
 * newest first and are reversed at the end; a failure returns no part of them.
 */
#include "core/history/history_chain.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace corvelin {

namespace {

// The clips as they were before the record's step.
void undo_on(TimelineClips& clips, const HistoryRecord& record) {
  // The stored earlier clips are written last, so a clip that was both shifted and stored ends
  // exactly as stored.
  if (record.added) {
    for (const std::string& id : *record.added) clips.set(id, std::nullopt);
  }
  if (record.shifted) {
    for (const auto& [id, amount] : *record.shifted) {
      const PlacedClip* placed = clips.get(id);
      if (placed == nullptr) continue;
      PlacedClip moved_back = *placed;
      moved_back.clip.start -= amount;
      clips.set(id, std::move(moved_back));
    }
  }
  if (record.before) {
    for (const PlacedClip& earlier : *record.before) clips.set(earlier.clip.id, earlier);
  }
}

}  // namespace

Result<HistoryWalk, HistoryChainError> HistoryChain::walk(const std::vector<HistoryRecord>& records,
                                                          const TimelineClips& current_clips, std::int64_t current,
                                                          std::int64_t target) {
  if (target > current) {
    return unexpected(HistoryChainError{HistoryChainError::Edit{EditError::invalid(
        fmt::format("Revision {} is newer than the project, which is at revision {}.", target, current))}});
  }
  HistoryWalk walk;
  walk.clips.push_back(current_clips);
  std::int64_t wanted = current;
  std::size_t search_end = records.size();  // the search looks at the records before this index
  while (wanted > target) {
    std::optional<std::size_t> found;
    // search_end carries over from one revision to the next, so the log is read backwards once.
    // With records 9, 9, 10 the later 9 is used and the older one is never undone.
    while (search_end > 0) {
      const HistoryRecord& record = records[--search_end];
      if (record.kind == HistoryRecordKind::opened) break;
      if (record.revision == wanted) {
        found = search_end;
        break;
      }
    }
    if (!found) return unexpected(HistoryChainError{HistoryChainError::NotRecorded{wanted}});
    const HistoryRecord& record = records[*found];
    walk.records.push_back(record);
    TimelineClips earlier = walk.clips.back();
    undo_on(earlier, record);
    walk.clips.push_back(std::move(earlier));
    --wanted;
  }
  std::reverse(walk.records.begin(), walk.records.end());
  std::reverse(walk.clips.begin(), walk.clips.end());
  return walk;
}

}  // namespace corvelin
