#pragma once
// What exporting keeps per open project: its queue (made with the first export added), when a cancel was
// last asked for, whether the poll has noted the end of the batch, and how long the sheet's builds and check
// evaluations took.

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/export_model/export_queue.h"

namespace corvelin::app::exporting {

// What one poll made of the queue: the lines to print (without their "corvelin-app: "), whether the window
// redraws, and what the timeline says about a batch that ended while the sheet was closed.
struct QueueFollowed {
  std::vector<std::string> lines;
  bool redraw = false;
  std::optional<std::string> say;

  friend bool operator==(const QueueFollowed&, const QueueFollowed&) = default;
};

struct ExportState {
  static constexpr std::chrono::milliseconds kStopLimit{10'000};

  std::vector<float> sheet_builds;      // milliseconds of each build of the sheet
  std::vector<float> checks_evaluated;  // milliseconds of each evaluation of the checks
  std::optional<ExportQueue> queue;
  std::optional<std::chrono::steady_clock::time_point> cancel_clicked;
  // The poll has seen every job of the batch finish and noted its end; an Export or a retry starts over.
  bool batch_end_handled = false;
  // How long closing waits for the queue's worker; tests shorten it.
  std::chrono::milliseconds stop_limit = kStopLimit;
  // The gaps between the polls that saw a job still running, in milliseconds, and when the last one did:
  // how smooth the window stayed while it exported. Summed up once the batch ends.
  std::vector<float> ui_ticks;
  std::optional<std::chrono::steady_clock::time_point> last_tick;
  std::string queue_description;          // the queue's line as the last poll saw it
  std::set<std::uint64_t> reported_jobs;  // the jobs whose end was printed

  // The poll's look at the queue, `now` its instant: each job's end printed once, the batch's end once, with
  // the UI ticks' summary; a redraw when the queue's line changed or the batch ended. With the sheet closed
  // the timeline says how the batch ended: the failure of a batch of one failed job, else the ending's words
  // when a file was written or a job failed.
  QueueFollowed follow(const QueueView& view, std::chrono::steady_clock::time_point now, bool sheet_open);

  // The project closes: one line for each list of timings that has samples, then the queue is stopped (all
  // its jobs cancelled), saying how many were still to finish and how long they took to stop, or that they
  // didn't within the limit (the worker is then left to end its cancellation by itself). Blocks the caller
  // for at most the limit.
  void close();

  // The queue's jobs, or none while there is no queue.
  QueueView view() const;
};

}  // namespace corvelin::app::exporting
