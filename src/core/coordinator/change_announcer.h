#pragma once
// Hands a coordinator's change events to its observers, oldest first.
//
// At once: `announce` calls every observer on the committing thread, inside the lock the coordinator's
// owner holds, after the step's journal line was flushed.
//
// Held: when the owner flushes the journal itself (ProjectCoordinator::defer_journal_sync), a step's event
// waits with its journal line in `hold`. The owner calls `settle` after releasing its lock and before it
// acknowledges the step: that flushes the journal and hands out every held event the flush covered. A
// watcher thus never hears of a step that a crash could still take back, the observers run outside the
// owner's lock, and the steps of several threads share one flush.
//
// Threads: every member may be called from any thread. One delivery runs at a time, so every observer
// sees the events in revision order, one event's observers all before the next event's. `settle` returns
// only once each event its flush covered was handed out (by this thread or another), so a step is never
// acknowledged before its observers ran. `observe` and `remove_observer` wait for a delivery under way: an
// observer removed is never called again. Observers take only locks of their own: they never call into
// the announcer or the coordinator, nor wait for the owner's lock.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "core/coordinator/change_event.h"
#include "core/project_store/project_journal.h"

namespace corvelin {

class ChangeAnnouncer {
 public:
  using Observer = std::function<void(const ChangeEvent&)>;

  // An announcer whose `settle` flushes `journal` (none: every held event is handed out at once).
  explicit ChangeAnnouncer(std::optional<ProjectJournal> journal = std::nullopt);

  ChangeAnnouncer(const ChangeAnnouncer&) = delete;
  ChangeAnnouncer& operator=(const ChangeAnnouncer&) = delete;

  // Ids count up from 0 and are never reused.
  std::uint64_t observe(Observer observer);
  // Unregisters and destroys the observer; an unknown id does nothing.
  void remove_observer(std::uint64_t id);

  // Tells every observer now, on this thread.
  void announce(const ChangeEvent& event);
  // Keeps the event until the journal is flushed through `line` (0: a line that was never written).
  void hold(ChangeEvent event, ProjectJournal::LineNumber line);
  // Flushes the journal through every line written so far and hands out each held event that flush
  // covers, in order.
  void settle();

 private:
  struct Waiting {
    ProjectJournal::LineNumber line = 0;
    ChangeEvent event;
  };

  // With `delivery_` held.
  void call_observers(const ChangeEvent& event);
  void check_not_delivering() const;

  std::optional<ProjectJournal> journal_;

  // Held while observers run and while the observers change.
  std::mutex delivery_;
  std::map<std::uint64_t, Observer> observers_;
  std::uint64_t next_id_ = 0;
  // The thread running the observers, to stop an observer that calls back (debug builds).
  std::atomic<std::thread::id> delivering_{};

  std::mutex waiting_mutex_;
  std::deque<Waiting> waiting_;  // in revision order, which is journal order
};

}  // namespace corvelin
