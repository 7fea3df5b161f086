/*
 * Keeps the export jobs in a list behind one mutex and drains it on a worker thread that lives
 * just as long as jobs are waiting. Jobs enter through add, which names them and starts a worker
 * if none runs; the worker takes the first waiting job, runs it with the lock released, and writes
 * phases back through record. Readers take a QueueView, a plain copy, and derive labels, counts
 * and the ending from it without locking. The shared state is owned jointly by the queue object
 * and its worker, so a worker that outlives the queue still has valid data.
 */
#include "app/export_model/export_queue.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/export_ops.h"
#include "core/files/project_folder.h"
#include "core/text/unicode_text.h"
#include "core/thread_name.h"

namespace corvelin::app::exporting {
namespace {

namespace fs = std::filesystem;

bool unfinished(const QueuedJob& job) { return !job.phase.finished(); }

// The first job in an active phase.
const QueuedJob* first_active(const std::vector<QueuedJob>& jobs) {
  // The pointer refers into the vector passed in, so it holds only while that vector is unchanged.
  const auto found = std::find_if(jobs.begin(), jobs.end(), [](const QueuedJob& j) { return j.phase.active(); });
  return found == jobs.end() ? nullptr : &*found;
}

// A Done phase may carry no result details, in which case the bare word is all there is to show.
std::string job_state(const QueuedJob& job) {
  if (const auto* done = std::get_if<Phase::Done>(&job.phase.value))
    return done->finished ? fmt::format("done: {} ({})", done->finished->file_name(), done->finished->summary())
                          : std::string("done");
  if (const auto* failed = std::get_if<Phase::Failed>(&job.phase.value))
    return fmt::format("failed: {}", failed->sentence);
  return job.phase.words();
}

}  // namespace

std::string Ending::words() const {
  // The clean ending has its own wording. With no files and nothing failed or cancelled it would
  // read "All 0 files saved.", but ending() gives no Ending for an empty queue.
  if (failed == 0 && cancelled == 0) {
    if (files.size() == 1) return fmt::format("Exported {}.", file_name_of(files.front()));
    return fmt::format("All {} files saved.", files.size());
  }
  // Mixed endings list the non-zero counts: 2 saved, 0 failed, 1 cancelled gives "2 files saved, 1
  // cancelled.". The returns further down handle the case where no file was saved.
  std::vector<std::string> parts;
  if (files.size() == 1) parts.emplace_back("1 file saved");
  if (files.size() > 1) parts.push_back(fmt::format("{} files saved", files.size()));
  if (failed > 0) parts.push_back(fmt::format("{} failed", failed));
  if (cancelled > 0) parts.push_back(fmt::format("{} cancelled", cancelled));
  const std::string joined = fmt::format("{}", fmt::join(parts, ", "));
  if (!files.empty()) return fmt::format("{}.", joined);
  if (failed == 0) return "Cancelled. Nothing was saved.";
  if (failed == 1 && cancelled == 0) return "The export failed. Nothing was saved.";
  return fmt::format("{}. Nothing was saved.", joined);
}

// Failed jobs count as dealt with, cancelled ones not at all: Done, Cancelled, Rendering, Waiting
// gives a total of 3 with one before the current job, so (2, 3).
std::pair<std::size_t, std::size_t> QueueView::position() const {
  const std::size_t total = static_cast<std::size_t>(
      std::count_if(jobs.begin(), jobs.end(), [](const QueuedJob& j) { return !j.phase.is<Phase::Cancelled>(); }));
  std::size_t done_before = 0;
  for (const QueuedJob& j : jobs) {
    if (unfinished(j)) break;
    if (!j.phase.is<Phase::Cancelled>()) ++done_before;
  }
  // When no job is unfinished, done_before equals total and the plus one would overshoot; the min
  // keeps the result at (total, total), or (0, 0) if all were cancelled.
  return {std::min(done_before + 1, total), total};
}

std::optional<std::string> QueueView::status_line() const {
  const QueuedJob* active = first_active(jobs);
  if (!active) return std::nullopt;
  double percent = 0;
  // Rendering is the phase that carries a fraction. Starting and laying out stay at 0, and
  // checking comes after the last frame, so it shows 100.
  if (const auto* rendering = std::get_if<Phase::Rendering>(&active->phase.value)) percent = rendering->fraction * 100;
  if (active->phase.is<Phase::Checking>()) percent = 100;
  const std::string name = file_name_of(active->path);
  const auto [index, total] = position();
  if (total > 1) return fmt::format("Exporting {} of {}, {}: {:.0f}%", index, total, name, percent);
  return fmt::format("Exporting {}: {:.0f}%", name, percent);
}

std::string QueueView::button_label() const {
  if (std::none_of(jobs.begin(), jobs.end(), unfinished)) return "Export";
  // Left empty unless the active job is rendering, so the label falls back to an ellipsis while a
  // job is starting, laying out or being checked, and between two jobs.
  std::optional<std::string> percent;
  if (const QueuedJob* active = first_active(jobs)) {
    if (const auto* rendering = std::get_if<Phase::Rendering>(&active->phase.value))
      percent = fmt::format("{:.0f}%", rendering->fraction * 100);
  }
  const auto [index, total] = position();
  if (total > 1)
    return percent ? fmt::format("Exporting {} of {} \u00b7 {}", index, total, *percent)
                   : fmt::format("Exporting {} of {}\u2026", index, total);
  return percent ? fmt::format("Exporting {}", *percent) : std::string("Exporting\u2026");
}

// Takes the lowest and highest revision among the saved files and asks whether the queue's own
// layouts explain the whole distance. Files at 3 and 6 with layouts at 4 and 6 give a distance of
// 3 against 2 layouts, so one change came from elsewhere and the result is true.
bool QueueView::files_differ() const {
  std::optional<std::uint64_t> lo, hi;
  for (const QueuedJob& job : jobs) {
    const auto* done = std::get_if<Phase::Done>(&job.phase.value);
    if (!done || !done->finished) continue;
    const std::uint64_t r = done->finished->revision;
    lo = lo ? std::min(*lo, r) : r;
    hi = hi ? std::max(*hi, r) : r;
  }
  if (!lo) return false;
  // The span is open at the low end because the file at lo already contains the change that made
  // revision lo; a layout at hi is part of the distance and counts.
  const auto own = static_cast<std::uint64_t>(std::count_if(layout_revisions.begin(), layout_revisions.end(),
                                                            [&](std::uint64_t r) { return *lo < r && r <= *hi; }));
  return *hi - *lo > own;
}

std::optional<Ending> QueueView::ending() const {
  if (jobs.empty() || std::any_of(jobs.begin(), jobs.end(), unfinished)) return std::nullopt;
  Ending ending;
  for (const QueuedJob& job : jobs) {
    // The path in the result is preferred; the requested path stands in when the Done phase has no
    // details.
    if (const auto* done = std::get_if<Phase::Done>(&job.phase.value))
      ending.files.push_back(done->finished ? done->finished->path : job.path);
    if (job.phase.is<Phase::Failed>()) ++ending.failed;
    if (job.phase.is<Phase::Cancelled>()) ++ending.cancelled;
  }
  return ending;
}

std::string QueueView::describe() const {
  std::string lines;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (i > 0) lines += "; ";
    fmt::format_to(std::back_inserter(lines), "{} {}: {}", i + 1, jobs[i].label, job_state(jobs[i]));
  }
  const std::optional<Ending> end = ending();
  const bool busy = std::any_of(jobs.begin(), jobs.end(), unfinished);
  return fmt::format("queue {} {} [{}] ending {}", busy ? "busy" : "idle", jobs.size(), lines,
                     end ? end->words() : std::string());
}

std::vector<fs::path> QueueView::taken() const {
  std::vector<fs::path> paths;
  for (const QueuedJob& job : jobs)
    if (unfinished(job)) paths.push_back(job.path);
  return paths;
}

fs::path unused_path(const fs::path& path, const std::vector<fs::path>& taken) {
  // The taken paths are lowered once up front, since unique_url may ask about several candidates
  // in turn.
  std::set<std::string> lowered;
  for (const fs::path& p : taken) lowered.insert(to_lower(project_folder::path_text(p)));
  return export_ops::unique_url(path, [&](const fs::path& candidate) {
    return lowered.contains(to_lower(project_folder::path_text(candidate)));
  });
}

void assign_names(std::vector<NewJob>& jobs, const std::vector<fs::path>& taken) {
  // Grows with each name given out, so later jobs in the batch also avoid earlier ones: two jobs
  // asking for Talk.mp4 become "Talk.mp4" and "Talk 2.mp4" when neither is on disk.
  std::vector<fs::path> held = taken;
  for (NewJob& job : jobs) {
    // An exact job keeps its path even where a file is (it replaces that file), but not where a job is.
    const std::string lowered = to_lower(project_folder::path_text(job.path));
    const bool held_by_a_job = std::any_of(
        held.begin(), held.end(), [&](const fs::path& p) { return to_lower(project_folder::path_text(p)) == lowered; });
    if (!job.exact || held_by_a_job) {
      job.exact = false;
      job.path = unused_path(job.path, held);
    }
    held.push_back(job.path);
  }
}

// State shared by the queue object and the worker. The mutex guards everything but seams, which is
// not changed after construction and can be called without the lock.
struct ExportQueue::Shared {
  explicit Shared(QueueSeams s) : seams(std::move(s)) {}

  QueueSeams seams;
  mutable std::mutex mutex;
  std::vector<QueuedJob> jobs;
  std::vector<std::uint64_t> layout_revisions;
  // Set by add in the same locked section that appends jobs, and cleared by the worker in the one
  // that finds none waiting. A new job is therefore either seen by the old worker or gets a new
  // one.
  bool running = false;
  // The id and control handle of the job being run, so a cancel can reach it; empty between jobs.
  std::optional<std::pair<std::uint64_t, render::ExportControl>> current;
  std::uint64_t next_id = 0;

  QueuedJob* find(std::uint64_t id) {
    const auto found = std::find_if(jobs.begin(), jobs.end(), [&](const QueuedJob& j) { return j.id == id; });
    return found == jobs.end() ? nullptr : &*found;
  }

  // A phase as the job reports it; the caller holds the lock.
  void record(std::uint64_t id, const Phase& reported) {
    Phase phase = reported;
    if (const auto* laid_out = std::get_if<Phase::LaidOut>(&reported.value)) {
      // The queue's own layout is logged for files_differ, then the phase goes back to LayingOut,
      // so LaidOut never shows in a job.
      layout_revisions.push_back(laid_out->revision);
      phase = Phase{Phase::LayingOut{}};
    }
    QueuedJob* job = find(id);
    if (!job) return;
    if (const auto* rendering = std::get_if<Phase::Rendering>(&phase.value)) {
      // The first fraction above 0 fixes both the time and the base of the estimate. Reports of
      // 0.0, 0.3 and 0.2 give a base of 0.3, and progress stays at 0.3 because it never moves
      // backwards.
      if (rendering->fraction > 0 && !job->render_started) {
        job->render_started = seams.now();
        job->render_base = rendering->fraction;
      }
      job->progress = std::max(job->progress, rendering->fraction);
    }
    if (phase.is<Phase::Checking>() || phase.is<Phase::Done>()) job->progress = 1.0;
    job->phase = std::move(phase);
  }

  // The handle to cancel after the lock is released, when the job is running; the caller holds the lock.
  std::optional<render::ExportControl> cancel_in(std::uint64_t id) {
    QueuedJob* job = find(id);
    if (!job) return std::nullopt;
    if (job->phase.is<Phase::Waiting>()) {
      job->phase = Phase{Phase::Cancelled{}};
      job->finished = seams.now();
      return std::nullopt;
    }
    // Starting and current are set under one lock, so an active job has its handle here. The job
    // keeps its phase until the runner returns; cancelling marks the time between.
    if (job->phase.active() && current && current->first == id) {
      job->cancelling = true;
      return current->second;
    }
    return std::nullopt;
  }

  // Takes the waiting jobs in order until none is left.
  static void work(const std::shared_ptr<Shared>& shared) {
    for (;;) {
      NewJob job;
      std::uint64_t id = 0;
      render::ExportControl control;
      {
        const std::lock_guard lock(shared->mutex);
        const auto next = std::find_if(shared->jobs.begin(), shared->jobs.end(),
                                       [](const QueuedJob& j) { return j.phase.is<Phase::Waiting>(); });
        // Clearing running and returning happen under the lock that found the list drained;
        // releasing it in between would let add append a job that no worker picks up.
        if (next == shared->jobs.end()) {
          shared->running = false;
          return;
        }
        next->phase = Phase{Phase::Starting{}};
        next->started = shared->seams.now();
        // Copied out because add may grow the vector while the job runs, which would leave a
        // pointer into it dangling.
        job = static_cast<const NewJob&>(*next);
        id = next->id;
        shared->current.emplace(id, control);
      }
      // Called while seams.run is under way, possibly from other threads, so it takes the lock
      // itself and looks the job up by id.
      const PhaseReport report = [shared, id](const Phase& phase) {
        const std::lock_guard lock(shared->mutex);
        shared->record(id, phase);
      };
      // Runs without the lock: report locks the same non-recursive mutex, and views and cancels
      // must get through during a long export.
      const Phase final = shared->seams.run(job, control, report);
      const std::lock_guard lock(shared->mutex);
      shared->current.reset();
      // The pointer stays valid across record, which changes the job in place and leaves the
      // vector's size alone.
      if (QueuedJob* finished = shared->find(id)) {
        shared->record(id, final);
        finished->finished = shared->seams.now();
        finished->cancelling = false;
      }
    }
  }
};

ExportQueue ExportQueue::create(std::shared_ptr<EngineService> service) {
  QueueSeams seams;
  // The service is captured by shared pointer, so a worker left behind by a destroyed queue still
  // keeps it alive.
  seams.run = [service](const NewJob& job, const render::ExportControl& control, const PhaseReport& report) {
    return run_export_within(*service, job, std::nullopt, control, report, check_written_codec);
  };
  return ExportQueue(std::move(seams));
}

ExportQueue::ExportQueue(QueueSeams seams) : shared_(std::make_shared<Shared>(std::move(seams))) {}

// A moved-from queue has no shared state; it can be destroyed or assigned to, but its other
// methods would dereference null.
ExportQueue::ExportQueue(ExportQueue&&) noexcept = default;

ExportQueue& ExportQueue::operator=(ExportQueue&& other) noexcept {
  if (this != &other) {
    // The old worker must be let go first, as assigning over a joinable std::thread terminates the
    // program.
    let_go();
    shared_ = std::move(other.shared_);
    worker_ = std::move(other.worker_);
    worker_ended_ = std::move(other.worker_ended_);
  }
  return *this;
}

ExportQueue::~ExportQueue() { let_go(); }

void ExportQueue::let_go() {
  if (!shared_) return;
  cancel_rest();
  // A std::thread must not be joinable when destroyed. Joining is used when the worker has
  // signalled its end, so that a slow export does not hold up the caller.
  if (worker_.joinable()) {
    // The worker holds the shared state itself; one still finishing its cancelled job ends on its own.
    if (worker_ended_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
      worker_.join();
    else
      worker_.detach();
  }
  shared_.reset();
}

std::vector<std::uint64_t> ExportQueue::add(std::vector<NewJob> jobs) {
  if (jobs.empty()) return {};
  std::vector<std::uint64_t> ids;
  bool was_running = false;
  {
    const std::lock_guard lock(shared_->mutex);
    // A batch is replaced only once all its jobs have finished. The layout revisions are kept,
    // since files_differ ignores those outside its span.
    if (std::none_of(shared_->jobs.begin(), shared_->jobs.end(), unfinished)) shared_->jobs.clear();
    std::vector<fs::path> taken;
    // Collected directly from the list, because view() would try to take the lock already held
    // here.
    for (const QueuedJob& job : shared_->jobs)
      if (unfinished(job)) taken.push_back(job.path);
    assign_names(jobs, taken);
    for (NewJob& job : jobs) {
      QueuedJob queued;
      // Moves just the request part; the queue's own fields keep their defaults until set below.
      static_cast<NewJob&>(queued) = std::move(job);
      queued.phase = Phase{Phase::Waiting{}};
      queued.id = shared_->next_id++;
      ids.push_back(queued.id);
      shared_->jobs.push_back(std::move(queued));
    }
    was_running = shared_->running;
    shared_->running = true;
  }
  if (!was_running) start_worker();
  return ids;
}

// Called without the lock, which the failure path takes. The caller saw running as false, so an
// earlier worker is past its last locked section and the join is short.
void ExportQueue::start_worker() {
  if (worker_.joinable()) worker_.join();  // it has ended, or is just ending
  // Held by shared pointer because std::function needs a copyable callable and std::promise can
  // only be moved.
  auto ended = std::make_shared<std::promise<void>>();
  std::shared_future<void> ended_future = ended->get_future().share();
  try {
    // Captures the shared state rather than this, so the queue object can be moved or destroyed
    // while the thread runs.
    worker_ = shared_->seams.start([shared = shared_, ended] {
      name_this_thread("corvelin export");
      Shared::work(shared);
      ended->set_value();
    });
    worker_ended_ = std::move(ended_future);
  } catch (const std::system_error& refused) {
    const std::lock_guard lock(shared_->mutex);
    // No worker will come for these jobs, so they are ended here; clearing running lets the next
    // add try for a thread again.
    for (QueuedJob& job : shared_->jobs) {
      if (!job.phase.is<Phase::Waiting>()) continue;
      job.phase = Phase::failed(fmt::format("The export couldn't start: {}.", refused.what()));
      job.finished = shared_->seams.now();
    }
    shared_->running = false;
  }
}

void ExportQueue::cancel(std::uint64_t id) {
  std::optional<render::ExportControl> running;
  {
    const std::lock_guard lock(shared_->mutex);
    running = shared_->cancel_in(id);
  }
  // Each job has a handle of its own, so if the job ended after the lock was released, this late
  // cancel cannot hit the next one.
  if (running) running->cancel();
}

void ExportQueue::cancel_rest() {
  std::vector<render::ExportControl> running;
  {
    // One lock covers the whole pass, so the worker cannot pick up a waiting job halfway through.
    const std::lock_guard lock(shared_->mutex);
    for (std::size_t i = 0; i < shared_->jobs.size(); ++i)
      if (auto handle = shared_->cancel_in(shared_->jobs[i].id)) running.push_back(std::move(*handle));
  }
  for (const render::ExportControl& handle : running) handle.cancel();
}

std::optional<std::uint64_t> ExportQueue::retry(std::uint64_t id) {
  NewJob again;
  {
    const std::lock_guard lock(shared_->mutex);
    const QueuedJob* job = shared_->find(id);
    if (!job || !job->phase.finished()) return std::nullopt;
    // Copied and released before add, which locks again. The copy is named anew: a non-exact job
    // whose Talk.mp4 was saved becomes "Talk 2.mp4" if that is free.
    again = static_cast<const NewJob&>(*job);
  }
  const std::vector<std::uint64_t> ids = add({std::move(again)});
  return ids.front();
}

void ExportQueue::clear_finished() {
  const std::lock_guard lock(shared_->mutex);
  // The running job is unfinished and therefore stays, so its reports still find it by id.
  std::erase_if(shared_->jobs, [](const QueuedJob& j) { return j.phase.finished(); });
}

bool ExportQueue::stop(std::chrono::milliseconds limit) {
  cancel_rest();
  if (!worker_.joinable()) return true;
  // On a timeout the thread stays joinable, so stop can be called again or the destructor can let
  // it go.
  if (worker_ended_.wait_for(limit) != std::future_status::ready) return false;
  worker_.join();
  return true;
}

QueueView ExportQueue::view() const {
  const std::lock_guard lock(shared_->mutex);
  return QueueView{shared_->jobs, shared_->layout_revisions};
}

}  // namespace corvelin::app::exporting
