#pragma once
// Owns the review log of one open project: loads and prunes it on opening, follows, records and prunes
// on every change the coordinator commits, writes the file after every change of the log and hands the
// new log to its observers (the review bar, the timeline's review marks).
//
// Threads: one mutex guards the state, held for each whole operation, writing the file and calling the
// observers included. The coordinator's announcer calls the recorder's change observer on a committing
// thread, one change at a time in revision order, inside the coordinator's (or the session's) lock or,
// when the owner settles the steps itself, after it; so the order is that lock first, then the
// recorder's, or the recorder's alone. Log observers run under the recorder's lock and must not call
// back into the recorder or the coordinator. The coordinator's observer holds the state weakly: a
// released recorder is never called.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/coordinator/project_coordinator.h"
#include "core/history/history_recorder.h"
#include "core/review/review_log.h"
#include "core/time/date.h"
#include "core/time/time_range.h"

namespace corvelin {

class ReviewRecorder {
 public:
  using LogObserver = std::function<void(const ReviewLog&)>;

  // Loads the log at `path` (none: an empty log, never written), prunes it against the coordinator's
  // project and writes it back at once when that changed it, then observes the coordinator. New entries
  // are dated by `clock`. The file is written with `file_mode` (see ReviewLog::save).
  static ReviewRecorder create(ProjectCoordinator& coordinator, std::optional<std::filesystem::path> path,
                               DateClock clock = Date::clock(), mode_t file_mode = 0644);

  ReviewRecorder(ReviewRecorder&&) noexcept = default;
  ReviewRecorder& operator=(ReviewRecorder&&) noexcept = default;
  ReviewRecorder(const ReviewRecorder&) = delete;
  ReviewRecorder& operator=(const ReviewRecorder&) = delete;

  // Takes in the steps the crash journal replayed while the project opened, oldest first: batches are
  // recorded with their stored dates, snapshots followed and pruned as reverted. Works after close too.
  void catch_up(const std::vector<ReplayedStep>& steps);

  // Observer ids count up from 0 and are never reused; an observer is first called at the next change.
  std::uint64_t observe(LogObserver observer);
  void remove_observer(std::uint64_t id);

  // Drops what the person watched in these ranges of the project, with the default tolerance.
  void mark_watched(const std::vector<TimeRange>& ranges, const Project& project);
  // Empties the log (deleting its file) when it has entries.
  void mark_reviewed();
  ReviewLog log() const;

  // Stops observing the coordinator; later changes and redid are ignored.
  void close(ProjectCoordinator& coordinator);
  // Records a redo the engine made through its own history (which reaches the coordinator as a reload).
  void redid(const std::string& label, const std::string& author, std::int64_t revision, const Project& before,
             const Project& after);

  struct State;

 private:
  ReviewRecorder(std::optional<std::uint64_t> observer, std::shared_ptr<State> state);

  std::optional<std::uint64_t> observer_;
  std::shared_ptr<State> state_;
};

}  // namespace corvelin
