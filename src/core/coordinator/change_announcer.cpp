#include "core/coordinator/change_announcer.h"

#include <cassert>
#include <limits>
#include <utility>

namespace corvelin {

ChangeAnnouncer::ChangeAnnouncer(std::optional<ProjectJournal> journal) : journal_(std::move(journal)) {}

void ChangeAnnouncer::check_not_delivering() const {
  assert(delivering_.load() != std::this_thread::get_id() && "a change observer called back into its announcer");
}

std::uint64_t ChangeAnnouncer::observe(Observer observer) {
  check_not_delivering();
  std::lock_guard lock(delivery_);
  const std::uint64_t id = next_id_++;
  observers_.emplace(id, std::move(observer));
  return id;
}

void ChangeAnnouncer::remove_observer(std::uint64_t id) {
  check_not_delivering();
  Observer removed;
  {
    std::lock_guard lock(delivery_);
    if (auto found = observers_.find(id); found != observers_.end()) {
      removed = std::move(found->second);
      observers_.erase(found);
    }
  }
  // Destroyed outside the lock: what it holds may be the last reference to something heavy.
}

void ChangeAnnouncer::announce(const ChangeEvent& event) {
  check_not_delivering();
  std::lock_guard lock(delivery_);
  call_observers(event);
}

void ChangeAnnouncer::hold(ChangeEvent event, ProjectJournal::LineNumber line) {
  std::lock_guard lock(waiting_mutex_);
  waiting_.push_back(Waiting{line, std::move(event)});
}

void ChangeAnnouncer::settle() {
  check_not_delivering();
  const ProjectJournal::LineNumber synced =
      journal_ ? journal_->sync_written() : std::numeric_limits<ProjectJournal::LineNumber>::max();
  // Waiting for the delivery lock also waits for a delivery under way, which may hold this thread's event.
  std::lock_guard lock(delivery_);
  while (true) {
    Waiting next;
    {
      std::lock_guard waiting(waiting_mutex_);
      // An event waits for every event before it, so the first one not yet on the disk stops the rest.
      if (waiting_.empty() || waiting_.front().line > synced) return;
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    call_observers(next.event);
  }
}

void ChangeAnnouncer::call_observers(const ChangeEvent& event) {
  struct Delivering {
    std::atomic<std::thread::id>& by;
    explicit Delivering(std::atomic<std::thread::id>& thread) : by(thread) { by.store(std::this_thread::get_id()); }
    ~Delivering() { by.store(std::thread::id()); }
  } delivering(delivering_);
  for (const auto& [id, observer] : observers_) observer(event);
}

}  // namespace corvelin
