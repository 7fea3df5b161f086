/*
 * Runs each job on a detached thread and keeps the table of unfinished jobs behind one mutex.
 * submit adds an entry, pump picks entries that fit the limits and marks them running under the
 * lock, and start launches their threads after the lock is released. A job's thread ends in
 * finish, which files the final status and pumps again, so a freed slot goes straight to a waiting
 * job. A pausing job gives up its slot the same way and sleeps until pump or a cancellation clears
 * its flag. current_load, fits, statuses_of and remember take no lock and need the caller to hold
 * it.
 */
#include "media/jobs/job_scheduler.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "media/io/encode/encoder_lock.h"
#include "media/io/facts/error_text.h"

namespace corvelin {

namespace {

constexpr std::size_t kRemembered = 100;
constexpr std::chrono::milliseconds kNoticeDelay{50};
constexpr std::string_view kPausedMessage = "Paused for more urgent work";

// Among jobs of equal priority, lower ranks start first.
int rank_of(AnalysisKind kind) {
  switch (kind) {
    case AnalysisKind::converted: return -1;
    case AnalysisKind::waveform: return 0;
    case AnalysisKind::loudness: return 1;
    case AnalysisKind::thumbnails: return 2;
    case AnalysisKind::transcript: return 3;
    case AnalysisKind::proxy: return 4;
    case AnalysisKind::isolatedVoice: return 5;
    case AnalysisKind::matte: return 6;
  }
  // Reached only by a value outside the enumerators above, which then ranks with waveform.
  return 0;
}

bool is_proxy_or_matte(AnalysisKind kind) { return kind == AnalysisKind::proxy || kind == AnalysisKind::matte; }

// The class a started job's thread runs at: jobs that serve what the person waits for may run in the background
// class; the others get at least Utility.
Qos thread_class_of(AnalysisKind kind, Qos priority) {
  // A transcript submitted at background stays there, while a proxy submitted at background is
  // raised to utility.
  if (kind == AnalysisKind::transcript || kind == AnalysisKind::matte || kind == AnalysisKind::isolatedVoice)
    return priority;
  return std::max(priority, Qos::utility);
}

double clamped_fraction(double fraction) {
  // NaN needs its own test: its comparisons are false, so std::min would hand it back. 1.7 becomes
  // 1 and -0.2 becomes 0.
  if (std::isnan(fraction) || fraction < 0) return 0;
  return std::min(fraction, 1.0);
}

std::string text_of_exception(std::exception_ptr error) {
  try {
    // An exception_ptr can't be inspected directly; rethrowing lets the handlers sort it by type.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

JobSchedulerLimits JobSchedulerLimits::standard() {
  // The limits per kind add up to 11, so with a mixed queue the total of 4 is often what holds
  // jobs back.
  return {{{AnalysisKind::thumbnails, 2},
           {AnalysisKind::waveform, 2},
           {AnalysisKind::loudness, 2},
           {AnalysisKind::proxy, 1},
           {AnalysisKind::transcript, 1},
           {AnalysisKind::matte, 1},
           {AnalysisKind::isolatedVoice, 1},
           {AnalysisKind::converted, 1}},
          1,
          4};
}

JobTiming JobTiming::system() {
  return {[] { return std::chrono::steady_clock::now(); },
          [](std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); }};
}

void JobScheduler::Load::add(AnalysisKind kind) {
  ++total;
  ++per_kind[kind];
  if (is_proxy_or_matte(kind)) ++proxy_or_matte;
}

// should_yield uses this to ask what would fit if one job left. The counters are unsigned, so each
// stops at zero instead of wrapping.
void JobScheduler::Load::remove(AnalysisKind kind) {
  if (total > 0) --total;
  if (unsigned& count = per_kind[kind]; count > 0) --count;
  if (is_proxy_or_matte(kind) && proxy_or_matte > 0) --proxy_or_matte;
}

std::shared_ptr<JobScheduler> JobScheduler::create(JobTiming timing, EncoderLock* encoder) {
  // The constructor is private, which rules out make_shared. A shared_ptr must own the scheduler
  // because its threads find their way back through weak_from_this. Only a reference to the
  // encoder lock is kept, so a lock passed in must outlive the scheduler.
  return std::shared_ptr<JobScheduler>(
      new JobScheduler(std::move(timing), encoder != nullptr ? *encoder : EncoderLock::shared()));
}

JobScheduler::JobScheduler(JobTiming timing, EncoderLock& encoder) : timing_(std::move(timing)), encoder_(encoder) {}

// Can run on a job's or a notifier's thread, when the pointer locked there turns out to be the
// last one.
JobScheduler::~JobScheduler() {
  // Nobody else can reach the scheduler any more; running jobs end at their next check and find it gone.
  std::map<std::string, Entry> entries = std::move(entries_);
  for (auto& [id, entry] : entries)
    if (entry.started && entry.context) entry.context->cancel();
  entries.clear();
  wakeup_.notify_all();
}

std::string JobScheduler::submit(std::string id, std::string media_id, AnalysisKind kind, Qos priority, JobBody work) {
  bool added = false;
  {
    std::lock_guard lock(mutex_);
    if (const auto it = entries_.find(id); it != entries_.end()) {
      Entry& entry = it->second;
      // An equal or lower priority changes nothing. A raise takes effect in the next pump's
      // ordering and, for a started job, in its context.
      if (priority > entry.priority) {
        entry.priority = priority;
        if (entry.context) entry.context->set_qos(priority);
      }
    } else {
      added = true;
      ++next_seq_;
      // An id can be submitted again once its entry is gone. The token tells the submissions
      // apart, so a late finish or a waiting pause can't mistake a new entry for its own.
      ++next_token_;
      Entry entry;
      entry.status = JobStatus{id, kind, std::move(media_id), JobState::queued, 0, std::nullopt};
      entry.seq = next_seq_;
      entry.token = next_token_;
      entry.work = std::move(work);
      entry.priority = priority;
      entry.kind = kind;
      entries_.emplace(id, std::move(entry));
    }
  }
  // Raising a priority frees no slot, so only a new entry calls for a pump. Both calls lock the
  // mutex themselves and must come after the block above.
  if (added) pump();
  schedule_notify();
  return id;
}

void JobScheduler::cancel_id(const std::string& id) {
  cancel_where([&](const std::string& candidate) { return candidate == id; });
}

void JobScheduler::cancel_all() {
  cancel_where([](const std::string&) { return true; });
}

// Waiting entries are filed as cancelled and erased here; started ones stay until their own thread
// calls finish. No pump is needed, since neither case frees a slot yet.
template <class Condition>
void JobScheduler::cancel_where(Condition condition) {
  {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      Entry& entry = it->second;
      if (!condition(it->first)) {
        ++it;
      } else if (entry.started) {
        if (entry.context) entry.context->cancel();
        // A paused job has to wake to notice the cancellation, even when there is no room. It
        // counts as running again from here on, so the load can exceed a limit until it ends.
        entry.paused = false;
        ++it;
      } else {
        entry.status.state = JobState::cancelled;
        remember(std::move(entry.status));
        it = entries_.erase(it);
      }
    }
  }
  wakeup_.notify_all();
  schedule_notify();
}

std::optional<JobStatus> JobScheduler::status(const std::string& id) const {
  std::lock_guard lock(mutex_);
  if (const auto it = entries_.find(id); it != entries_.end()) return it->second.status;
  const auto newest =
      std::find_if(remembered_.rbegin(), remembered_.rend(), [&](const JobStatus& s) { return s.id == id; });
  if (newest == remembered_.rend()) return std::nullopt;
  return *newest;
}

std::vector<JobStatus> JobScheduler::statuses() const {
  std::lock_guard lock(mutex_);
  return statuses_of();
}

std::vector<JobStatus> JobScheduler::statuses_of() const {
  std::vector<const Entry*> live;
  live.reserve(entries_.size());
  // Pointers into the map stay valid while the caller holds the mutex, and sorting them avoids
  // copying entries.
  for (const auto& [id, entry] : entries_) live.push_back(&entry);
  std::sort(live.begin(), live.end(), [](const Entry* a, const Entry* b) {
    if (a->running() != b->running()) return a->running();
    if (a->priority != b->priority) return a->priority > b->priority;
    if (rank_of(a->kind) != rank_of(b->kind)) return rank_of(a->kind) < rank_of(b->kind);
    // Sequence numbers are unique, so the order is fully determined although std::sort isn't
    // stable. The last three criteria match the order pump starts jobs in.
    return a->seq < b->seq;
  });
  std::vector<JobStatus> out;
  out.reserve(live.size() + remembered_.size());
  for (const Entry* entry : live) out.push_back(entry->status);
  out.insert(out.end(), remembered_.rbegin(), remembered_.rend());
  return out;
}

std::uint64_t JobScheduler::observe(JobObserver observer) {
  std::lock_guard lock(mutex_);
  // Shared ownership lets notify call observers without the lock. One removed in the meantime can
  // therefore still get a call already under way.
  observers_.emplace(++next_observer_, std::make_shared<const JobObserver>(std::move(observer)));
  return next_observer_;
}

void JobScheduler::remove_observer(std::uint64_t observer) {
  std::lock_guard lock(mutex_);
  observers_.erase(observer);
}

void JobScheduler::report(const std::string& id, double fraction, std::optional<std::string> message) {
  {
    std::lock_guard lock(mutex_);
    // A report for a job that is no longer live is dropped; without a message, the earlier one
    // stays.
    if (const auto it = entries_.find(id); it != entries_.end()) {
      it->second.status.progress = clamped_fraction(fraction);
      if (message) it->second.status.message = std::move(message);
    }
  }
  schedule_notify();
}

void JobScheduler::annotate(const std::string& id, std::string text) {
  {
    std::lock_guard lock(mutex_);
    if (const auto it = entries_.find(id); it != entries_.end()) it->second.status.message = std::move(text);
  }
  schedule_notify();
}

// Counted afresh from the entries on each call. Paused jobs don't count, which is what frees their
// slot.
JobScheduler::Load JobScheduler::current_load() const {
  Load load;
  for (const auto& [id, entry] : entries_)
    if (entry.running()) load.add(entry.kind);
  return load;
}

bool JobScheduler::fits(AnalysisKind kind, const Load& load) const {
  if (load.total >= limits_.total) return false;
  const auto limit = limits_.per_kind.find(kind);
  const auto count = load.per_kind.find(kind);
  // A kind absent from the load counts as 0 and one absent from the limits as 1. With a matte job
  // running, a proxy passes this test at 0 of 1 but fails the shared one below at 1 of 1.
  if ((count == load.per_kind.end() ? 0u : count->second) >= (limit == limits_.per_kind.end() ? 1u : limit->second))
    return false;
  return !is_proxy_or_matte(kind) || load.proxy_or_matte < limits_.proxy_or_matte;
}

bool JobScheduler::should_yield(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end() || !it->second.running()) return false;
  const Entry& self = it->second;
  // Two loads are compared: the present one, and the one that would remain if this job stepped
  // aside.
  const Load with = current_load();
  Load without = with;
  without.remove(self.kind);
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& pair) {
    const Entry& rival = pair.second;
    if (rival.running()) return false;
    const bool same_kind = rival.kind == self.kind || (is_proxy_or_matte(rival.kind) && is_proxy_or_matte(self.kind));
    const bool more_urgent =
        rival.priority > self.priority || (rival.priority == self.priority && rank_of(rival.kind) < rank_of(self.kind));
    // Yielding must be both needed and useful: the rival can't start now but could in this job's
    // place. With four jobs running, one of them matte, a waiting proxy of equal priority fits
    // only once the matte job leaves.
    return same_kind && more_urgent && !fits(rival.kind, with) && fits(rival.kind, without);
  });
}

void JobScheduler::pause(const std::string& id) {
  std::uint64_t token = 0;
  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(id);
    if (it == entries_.end() || !it->second.running()) return;
    Entry& entry = it->second;
    // A cancellation that came first has already sent its wake-up, so going to sleep now could
    // miss it.
    if (entry.context && entry.context->is_cancelled()) return;
    entry.paused = true;
    entry.status.state = JobState::queued;
    entry.status.message = std::string(kPausedMessage);
    token = entry.token;
  }
  // The pump may pick this very job again if nothing better placed waits. Its flag is then clear
  // before the wait below, which returns without sleeping.
  pump();
  schedule_notify();
  std::unique_lock lock(mutex_);
  wakeup_.wait(lock, [&] {
    const auto it = entries_.find(id);
    return it == entries_.end() || it->second.token != token || !it->second.paused;
  });
}

void JobScheduler::pump() {
  std::vector<Launch> launches;
  bool resumed = false;
  {
    std::lock_guard lock(mutex_);
    Load load = current_load();
    if (load.total >= limits_.total) return;
    std::vector<Entry*> candidates;
    for (auto& [id, entry] : entries_)
      if (!entry.running()) candidates.push_back(&entry);
    // Candidates come off a heap in start order, so a pump that fills the last slots early sorts no further.
    const auto later = [](const Entry* a, const Entry* b) {
      if (a->priority != b->priority) return a->priority < b->priority;
      if (rank_of(a->kind) != rank_of(b->kind)) return rank_of(a->kind) > rank_of(b->kind);
      return a->seq > b->seq;
    };
    std::make_heap(candidates.begin(), candidates.end(), later);
    // pop_heap moves the next candidate to end - 1 and the heap shrinks by one. A candidate that
    // doesn't fit is passed over, and the loop goes on to later ones.
    for (auto end = candidates.end(); end != candidates.begin() && load.total < limits_.total; --end) {
      std::pop_heap(candidates.begin(), end, later);
      Entry& entry = **(end - 1);
      if (!fits(entry.kind, load)) continue;
      load.add(entry.kind);
      entry.status.state = JobState::running;
      // A paused job still has its thread and context, so clearing the flag and waking it is
      // enough.
      if (entry.paused) {
        entry.paused = false;
        entry.status.message.reset();
        resumed = true;
      } else {
        // Set under the lock, so that a pump on another thread can't launch the same entry twice.
        entry.started = true;
        entry.context = std::make_shared<SchedulerJobContext>(entry.status.id, weak_from_this(), &encoder_,
                                                              thread_class_of(entry.kind, entry.priority), timing_.now);
        launches.push_back({entry.status.id, entry.token, entry.context, std::move(entry.work)});
        entry.work = nullptr;
      }
    }
  }
  // Must run without the lock: if a thread can't be created, start calls finish, which locks the
  // mutex and pumps again.
  for (Launch& launch : launches) start(std::move(launch));
  if (resumed) wakeup_.notify_all();
  if (resumed || !launches.empty()) schedule_notify();
}

void JobScheduler::start(Launch launch) {
  // Copied before launch is moved into the thread's closure, because the handler below still needs
  // both.
  const std::string id = launch.id;
  const std::uint64_t token = launch.token;
  try {
    // The thread holds only a weak pointer, so a running body doesn't keep the scheduler alive
    // through it.
    std::thread([launch = std::move(launch), scheduler = weak_from_this()]() mutable {
      SchedulerJobContext& context = *launch.context;
      context.apply_qos();
      // Catches a cancellation that arrived between pump and this point; the body is then skipped.
      Result<void, MediaError> result = context.check_cancellation();
      if (result) {
        try {
          result = launch.work(context);
        } catch (...) {
          result = unexpected(MediaError::failed(text_of_exception(std::current_exception())));
        }
      }
      // Destroys the body and what it captured before the final status becomes visible.
      launch.work = nullptr;
      JobState state = JobState::done;
      std::optional<std::string> message;
      // Cancellation outranks the body's result: a body that returns success after being cancelled
      // still ends as cancelled, without a message.
      if (context.is_cancelled()) {
        state = JobState::cancelled;
      } else if (result) {
        message = context.last_note();
      } else {
        state = JobState::failed;
        message = result.error().text();
      }
      // Comes before finish, whose pump may start another job at once.
      context.release_encoder();
      if (const std::shared_ptr<JobScheduler> alive = scheduler.lock())
        alive->finish(launch.id, launch.token, state, std::move(message));
    }).detach();
  } catch (const std::system_error& e) {
    finish(id, token, JobState::failed, fmt::format("Couldn't start the job ({})", media_probe::strerror(e.code())));
  }
}

void JobScheduler::finish(const std::string& id, std::uint64_t token, JobState state,
                          std::optional<std::string> message) {
  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(id);
    if (it == entries_.end() || it->second.token != token) return;
    JobStatus status = std::move(it->second.status);
    entries_.erase(it);
    status.state = state;
    status.message = std::move(message);
    // Failed and cancelled jobs keep the last fraction they reported.
    if (state == JobState::done) status.progress = 1;
    remember(std::move(status));
  }
  wakeup_.notify_all();
  pump();
  schedule_notify();
}

void JobScheduler::remember(JobStatus status) {
  // Dropping the older status keeps one per id and moves a repeated job to the newest end.
  std::erase_if(remembered_, [&](const JobStatus& s) { return s.id == status.id; });
  remembered_.push_back(std::move(status));
  if (remembered_.size() > kRemembered)
    remembered_.erase(remembered_.begin(), remembered_.end() - static_cast<std::ptrdiff_t>(kRemembered));
}

void JobScheduler::schedule_notify() {
  {
    std::lock_guard lock(mutex_);
    // The pending notice will take its snapshot after this change, so it covers it.
    if (notice_pending_) return;
    notice_pending_ = true;
  }
  try {
    // The sleep function is copied so that the thread needs no scheduler while it sleeps, and the
    // scheduler can go away meanwhile.
    std::thread([scheduler = weak_from_this(), sleep = timing_.sleep] {
      sleep(kNoticeDelay);
      if (const std::shared_ptr<JobScheduler> alive = scheduler.lock()) alive->notify();
    }).detach();
  } catch (const std::system_error&) {
    std::lock_guard lock(mutex_);
    notice_pending_ = false;  // the next change tries again
  }
}

void JobScheduler::notify() {
  std::vector<std::shared_ptr<const JobObserver>> observers;
  std::vector<JobStatus> snapshot;
  {
    std::lock_guard lock(mutex_);
    // Cleared under the same lock as the snapshot: a change is either in this snapshot or
    // schedules a new notice.
    notice_pending_ = false;
    for (const auto& [id, observer] : observers_) observers.push_back(observer);
    if (!observers.empty()) snapshot = statuses_of();
  }
  // Called without the lock, so an observer may call back into the scheduler.
  for (const auto& observer : observers) {
    try {
      (*observer)(snapshot);
    } catch (...) {
      // An observer's failure is its own; the others still hear of the change.
    }
  }
}

}  // namespace corvelin
