#pragma once
// What exporting keeps per open project: its queue (made with the first export added), when a cancel was
// last asked for, whether the poll has noted the end of the batch, and how long the sheet's builds and check
// evaluations took.

#include <chrono>
#include <optional>
#include <vector>

#include "app/export_model/export_queue.h"

namespace corvelin::app::exporting {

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

  // The project closes: one line for each list of timings that has samples, then the queue is stopped (all
  // its jobs cancelled), saying how many were still to finish and how long they took to stop, or that they
  // didn't within the limit (the worker is then left to end its cancellation by itself). Blocks the caller
  // for at most the limit.
  void close();

  // The queue's jobs, or none while there is no queue.
  QueueView view() const;
};

}  // namespace corvelin::app::exporting
