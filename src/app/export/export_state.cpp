/*
 * Follows a project's export queue from poll to poll and shuts it down when the project closes.
 * Each poll is compared with what earlier polls left in the state: the queue's line, the ids
 * already reported and the flag for the batch's end. A repeated view therefore yields nothing new.
 * The flag is not cleared here, so whoever starts another batch must clear it or its end goes
 * unreported.
 */
#include "app/export/export_state.h"

#include <algorithm>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "app/shell/model/timing_summary.h"
#include "core/files/project_folder.h"
#include "core/json/number_text.h"
#include "core/log/log.h"

namespace corvelin::app::exporting {

void ExportState::close() {
  // The pairs hold pointers, so the sample lists are read in place and not copied.
  for (const auto& [name, samples] :
       {std::pair{"Export sheet builds", &sheet_builds}, std::pair{"checks evaluated", &checks_evaluated}}) {
    if (auto summary = paint_summary(name, *samples)) log::diagnostic(*summary);
  }
  if (!queue) return;
  // The view is taken before the stop, which cancels the jobs; counting afterwards would miss
  // those that were still to finish.
  const QueueView before = queue->view();
  const auto left = static_cast<std::size_t>(std::count_if(before.jobs.begin(), before.jobs.end(),
                                                           [](const QueuedJob& job) { return !job.phase.finished(); }));
  if (left > 0) log::diagnostic(fmt::format("closing the project cancels what's still to finish: {}", left));
  const auto started = std::chrono::steady_clock::now();
  if (!queue->stop(stop_limit)) {
    log::diagnostic(fmt::format("the export didn't stop within {} s",
                                display_double_text(std::chrono::duration<double>(stop_limit).count())));
    // Returning here keeps the line about how long stopping took from following a stop that timed
    // out.
    return;
  }
  if (left > 0) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    log::diagnostic(fmt::format("the exports stopped {:.2f} s after closing", seconds));
  }
}

QueueView ExportState::view() const { return queue ? queue->view() : QueueView{}; }

QueueFollowed ExportState::follow(const QueueView& view, std::chrono::steady_clock::time_point now, bool sheet_open) {
  QueueFollowed out;
  if (view.jobs.empty()) return out;
  const bool running =
      std::any_of(view.jobs.begin(), view.jobs.end(), [](const QueuedJob& job) { return !job.phase.finished(); });
  if (running) {
    // The first poll of a run has no earlier tick and only sets one. Polls at 0, 50 and 170 ms
    // record gaps of 50 and 120.
    if (last_tick) ui_ticks.push_back(std::chrono::duration<float, std::milli>(now - *last_tick).count());
    last_tick = now;
  }
  if (std::string line = view.describe(); line != queue_description) {
    queue_description = std::move(line);
    out.redraw = true;
  }
  for (const QueuedJob& job : view.jobs) {
    // The order of the two tests matters: an unfinished job's id must not enter the set, or its
    // end would never be printed.
    if (!job.phase.finished() || !reported_jobs.insert(job.id).second) continue;
    if (const auto* done = std::get_if<Phase::Done>(&job.phase.value)) {
      out.lines.push_back(done->finished
                              ? fmt::format("exported {}: {}", project_folder::path_string(done->finished->path),
                                            done->finished->summary())
                              : fmt::format("exported {}", project_folder::path_string(job.path)));
    } else if (const auto* failed = std::get_if<Phase::Failed>(&job.phase.value)) {
      out.lines.push_back(fmt::format("{} failed: {}", job.label, failed->sentence));
    } else {
      // Without a recorded Cancel the line says 0.00 s.
      const double after = cancel_clicked ? std::chrono::duration<double>(now - *cancel_clicked).count() : 0.0;
      out.lines.push_back(fmt::format("{} was cancelled, stopped {:.2f} s after Cancel", job.label, after));
    }
  }
  const std::optional<Ending> ending = view.ending();
  if (!ending || batch_end_handled) return out;
  batch_end_handled = true;
  last_tick.reset();
  if (auto summary = paint_summary("UI ticks during the export (50 ms apart)", ui_ticks)) out.lines.push_back(*summary);
  ui_ticks.clear();
  out.lines.push_back(fmt::format("the queue is done: {}", ending->words()));
  if (!sheet_open) {
    // A lone failed job gives its own sentence, which says more than the ending's words. A batch
    // that was only cancelled has no files and no failures, so nothing is said.
    const auto* failed = view.jobs.size() == 1 ? std::get_if<Phase::Failed>(&view.jobs.front().phase.value) : nullptr;
    if (failed) {
      out.say = failed->sentence;
    } else if (!ending->files.empty() || ending->failed > 0) {
      out.say = ending->words();
    }
  }
  out.redraw = true;
  return out;
}

}  // namespace corvelin::app::exporting
