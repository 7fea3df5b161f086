#pragma once
// The export queue: jobs run one after another on a thread named "corvelin export", each from the project as
// it is when its turn comes. The sheet adds a batch; the editor's 50 ms poll, the sheet, the top-bar chip and
// the scripted driver read copies of it (QueueView) to show progress and how the batch ended.
//
// One mutex guards the shared state, held briefly by the UI thread, the worker and the progress reports
// (which also come from the engine's render threads); control handles are cancelled after it is released.
// A job reports its 9:16 layout while holding the project coordinator's lock, so the order is coordinator,
// then queue: nothing here takes the coordinator's lock while holding the queue's.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/export_model/export_job.h"

namespace corvelin {
class EngineService;
}

namespace corvelin::app::exporting {

using Instant = std::chrono::steady_clock::time_point;

// One entry of the queue: what was asked (path and exact as naming left them) and how far it got.
struct QueuedJob : NewJob {
  Phase phase;
  double progress = 0;                    // the highest rendering fraction seen; 1 from Checking on
  std::optional<Instant> render_started;  // the first rendering report above 0
  double render_base = 0;                 // that report's fraction, for time-left estimates
  std::optional<Instant> started;         // when the worker took the job
  std::optional<Instant> finished;        // when the job ended
  std::uint64_t id = 0;                   // in order of adding
  bool cancelling = false;                // cancel was asked while it ran

  friend bool operator==(const QueuedJob&, const QueuedJob&) = default;
};

// How a batch ended.
struct Ending {
  std::vector<std::filesystem::path> files;  // of the Done jobs, in queue order
  std::size_t failed = 0;
  std::size_t cancelled = 0;

  // "Exported Talk.mp4.", "All 3 files saved.", "1 file saved, 1 failed.", "Cancelled. Nothing was saved."...
  std::string words() const;

  friend bool operator==(const Ending&, const Ending&) = default;
};

// A copy of the queue taken under its lock.
struct QueueView {
  std::vector<QueuedJob> jobs;
  std::vector<std::uint64_t> layout_revisions;  // right after each 9:16 layout the queue made

  // Which file of the batch is under way (the first unfinished one) and how many there are, cancelled jobs
  // left out: (2, 3) for "2 of 3".
  std::pair<std::size_t, std::size_t> position() const;
  // "Exporting 2 of 3, Talk.mp4: 40%" while a job is active; none otherwise.
  std::optional<std::string> status_line() const;
  // "Export" when nothing is left to do, else "Exporting 2 of 3 · 40%", "Exporting…" and the like.
  std::string button_label() const;
  // Whether the saved files were made from revisions that differ by more than the queue's own layouts.
  bool files_differ() const;
  // Once every job has finished.
  std::optional<Ending> ending() const;
  // "queue {busy|idle} {count} [{job lines}] ending {words}": the driver's dump line and the poll's change test.
  std::string describe() const;
  // The paths of the jobs still waiting or running.
  std::vector<std::filesystem::path> taken() const;

  friend bool operator==(const QueueView&, const QueueView&) = default;
};

// Names the new jobs in order so no two unfinished jobs share a path (compared lower-cased) and none lands on
// a file: an exact job keeps its path while nothing else holds it; any other is given unused_path and loses
// `exact`.
void assign_names(std::vector<NewJob>& jobs, const std::vector<std::filesystem::path>& taken);
// The path itself when nothing is on disk there and no taken path is the same lower-cased, else the first
// "{stem} {n}.{extension}" from 2 on beside it that is free both ways.
std::filesystem::path unused_path(const std::filesystem::path& path, const std::vector<std::filesystem::path>& taken);

// Runs one job to its final phase.
using JobRunner = std::function<Phase(const NewJob&, const render::ExportControl&, const PhaseReport&)>;

// What tests replace: the job itself, the clock, and how the worker thread is started.
struct QueueSeams {
  JobRunner run;
  std::function<Instant()> now = [] { return std::chrono::steady_clock::now(); };
  // Throws std::system_error when the system gives no thread, as std::thread does.
  std::function<std::thread(std::function<void()>)> start = [](std::function<void()> body) {
    return std::thread(std::move(body));
  };
};

class ExportQueue {
 public:
  // Runs each job through run_export_within on the service, with the written codec read back.
  static ExportQueue create(std::shared_ptr<EngineService> service);
  explicit ExportQueue(QueueSeams seams);
  ExportQueue(ExportQueue&&) noexcept;
  ExportQueue& operator=(ExportQueue&&) noexcept;
  // Cancels what is left; a worker still running is left to end by itself.
  ~ExportQueue();

  // Appends the jobs, named, and gives their ids in order; a batch that has ended is replaced. Starts the
  // worker when none runs. A thread the system refuses ends every waiting job Failed.
  std::vector<std::uint64_t> add(std::vector<NewJob> jobs);
  // A waiting job is cancelled at once; the running one is asked to stop.
  void cancel(std::uint64_t id);
  void cancel_rest();
  // Adds a copy of a finished job; none when the job is not there or not finished.
  std::optional<std::uint64_t> retry(std::uint64_t id);
  void clear_finished();
  // Cancels every job and waits up to `limit` for the worker: true when it has ended (or there was none).
  bool stop(std::chrono::milliseconds limit);
  QueueView view() const;

 private:
  struct Shared;
  void start_worker();
  // What the destructor does: cancels what is left and lets the worker go.
  void let_go();

  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  std::shared_future<void> worker_ended_;
};

}  // namespace corvelin::app::exporting
