/*
 * Keeps the review log in step with the project by one pattern: lock the state, change a copy of
 * the log, and commit the copy only if something changed. A step that changes nothing therefore
 * neither writes the file nor calls an observer. Steps come in through the coordinator's observer,
 * through catch_up for replayed ones and through redid for the engine's redos. The first two
 * follow the step, record it unless it was a revert, and prune; redid only records.
 */
#include "core/review/review_recorder.h"

#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "core/review/review_upkeep.h"

namespace corvelin {

// Lives behind a shared pointer so that the recorder can be moved while the mutex stays put, and
// so that the coordinator's callback can refer to it weakly.
struct ReviewRecorder::State {
  std::mutex mutex;
  ReviewLog log;
  std::optional<std::filesystem::path> path;
  mode_t file_mode = 0644;
  std::map<std::uint64_t, LogObserver> observers;
  std::uint64_t next_observer_id = 0;
  bool closed = false;
  DateClock clock;

  // Takes the new log, writes it (a failed write is said once and retried by the next commit), and tells
  // the observers. Called with the mutex held.
  void commit(ReviewLog next) {
    // Taken before saving, so after a failed write the memory is ahead of the file and the next
    // save carries the whole log.
    log = std::move(next);
    if (path) {
      if (Result<void, std::error_code> saved = log.save(*path, file_mode); !saved)
        fmt::print(stderr, "The review log {} could not be {} ({}); the next change tries again.\n", path->string(),
                   log.entries.empty() ? "deleted" : "written", saved.error().message());
    }
    for (const auto& [id, observer] : observers) observer(log);
  }
};

ReviewRecorder::ReviewRecorder(std::optional<std::uint64_t> observer, std::shared_ptr<State> state)
    : observer_(observer), state_(std::move(state)) {}

ReviewRecorder ReviewRecorder::create(ProjectCoordinator& coordinator, std::optional<std::filesystem::path> path,
                                      DateClock clock, mode_t file_mode) {
  auto state = std::make_shared<State>();
  // The path must be read here, before the next line moves it away.
  state->log = path ? ReviewLog::load(*path) : ReviewLog{};
  state->path = std::move(path);
  state->file_mode = file_mode;
  state->clock = clock ? std::move(clock) : Date::clock();
  {
    std::lock_guard lock(state->mutex);
    ReviewLog copy = state->log;
    const std::shared_ptr<const Project> project = coordinator.snapshot().project;
    // No log observer can be registered yet, so this commit only writes the file.
    if (project && review_upkeep::prune(copy, *project, false)) state->commit(std::move(copy));
  }

  const std::weak_ptr<State> weak = state;
  const std::uint64_t id = coordinator.observe([weak](const ChangeEvent& event) {
    // Keeps the state alive until the callback ends. It is declared before the lock guard, so the
    // mutex is unlocked before the state can be destroyed.
    const std::shared_ptr<State> held = weak.lock();
    if (!held) return;
    std::lock_guard lock(held->mutex);
    // The closed flag is read under the mutex, so a callback that was waiting while close ran does
    // nothing.
    if (held->closed || !event.before || !event.after) return;
    try {
      ReviewLog copy = held->log;
      const bool reverted = event.kind == ChangeKind::undo || event.kind == ChangeKind::reload;
      // Runs before record, so it sees only the entries of earlier steps. The |= below does not
      // short-circuit, so record and prune run even when this already returned true.
      bool changed = review_upkeep::follow(copy, *event.before, *event.after, reverted);
      if (!reverted)
        changed |= copy.record(event.label, event.author, event.revision, held->clock(), *event.before, *event.after);
      changed |= review_upkeep::prune(copy, *event.after, reverted);
      if (changed) held->commit(std::move(copy));
    } catch (const std::exception&) {
      // Out of memory while comparing: the step stands without its entry; recording never fails it.
    }
  });
  return ReviewRecorder(id, std::move(state));
}

void ReviewRecorder::catch_up(const std::vector<ReplayedStep>& steps) {
  if (steps.empty() || !state_) return;
  std::lock_guard lock(state_->mutex);
  ReviewLog copy = state_->log;
  bool changed = false;
  for (const ReplayedStep& step : steps) {
    // A step without a batch counts as a snapshot too, which is why the other branch can
    // dereference the batch.
    const bool snapshot = step.entry.snapshot.has_value() || !step.entry.batch;
    changed |= review_upkeep::follow(copy, step.before, step.after, snapshot);
    if (snapshot) {
      changed |= review_upkeep::prune(copy, step.after, true);
    } else {
      changed |= copy.record(step.entry.batch->label, step.entry.batch->author, step.entry.revision, step.entry.date,
                             step.before, step.after);
    }
  }
  // The ordinary prune runs once, against the project after the last step, and a single commit
  // covers all the steps.
  changed |= review_upkeep::prune(copy, steps.back().after, false);
  if (changed) state_->commit(std::move(copy));
}

std::uint64_t ReviewRecorder::observe(LogObserver observer) {
  std::lock_guard lock(state_->mutex);
  const std::uint64_t id = state_->next_observer_id++;
  state_->observers.insert_or_assign(id, std::move(observer));
  return id;
}

void ReviewRecorder::remove_observer(std::uint64_t id) {
  std::lock_guard lock(state_->mutex);
  state_->observers.erase(id);
}

void ReviewRecorder::mark_watched(const std::vector<TimeRange>& ranges, const Project& project) {
  std::lock_guard lock(state_->mutex);
  ReviewLog copy = state_->log;
  if (review_upkeep::mark_watched(copy, ranges, project)) state_->commit(std::move(copy));
}

void ReviewRecorder::mark_reviewed() {
  std::lock_guard lock(state_->mutex);
  if (!state_->log.entries.empty()) state_->commit(ReviewLog{});
}

// Returns a copy, so the caller can read it without the lock.
ReviewLog ReviewRecorder::log() const {
  std::lock_guard lock(state_->mutex);
  return state_->log;
}

void ReviewRecorder::close(ProjectCoordinator& coordinator) {
  if (observer_) {
    // Done before taking the mutex: a committing thread holds the coordinator's lock while it
    // waits for this one, so the opposite order could deadlock.
    coordinator.remove_observer(*observer_);
    observer_.reset();
  }
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
}

// Neither follows nor prunes, because the coordinator announces the same redo as a reload and the
// observer does both there.
void ReviewRecorder::redid(const std::string& label, const std::string& author, std::int64_t revision,
                           const Project& before, const Project& after) {
  std::lock_guard lock(state_->mutex);
  if (state_->closed) return;
  ReviewLog copy = state_->log;
  if (copy.record(label, author, revision, state_->clock(), before, after)) state_->commit(std::move(copy));
}

}  // namespace corvelin
