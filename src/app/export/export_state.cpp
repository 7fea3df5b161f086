#include "app/export/export_state.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "app/shell/model/log.h"
#include "app/shell/model/timing_summary.h"
#include "core/json/number_text.h"

namespace corvelin::app::exporting {

void ExportState::close() {
  for (const auto& [name, samples] : {std::pair{"Export sheet builds", &sheet_builds},
                                      std::pair{"checks evaluated", &checks_evaluated}}) {
    if (auto summary = paint_summary(name, *samples)) log::diagnostic(*summary);
  }
  if (!queue) return;
  const QueueView before = queue->view();
  const auto left = static_cast<std::size_t>(
      std::count_if(before.jobs.begin(), before.jobs.end(), [](const QueuedJob& job) { return !job.phase.finished(); }));
  if (left > 0) log::diagnostic(fmt::format("closing the project cancels what's still to finish: {}", left));
  const auto started = std::chrono::steady_clock::now();
  if (!queue->stop(stop_limit)) {
    log::diagnostic(fmt::format("the export didn't stop within {} s",
                                display_double_text(std::chrono::duration<double>(stop_limit).count())));
    return;
  }
  if (left > 0) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    log::diagnostic(fmt::format("the exports stopped {:.2f} s after closing", seconds));
  }
}

QueueView ExportState::view() const { return queue ? queue->view() : QueueView{}; }


}  // namespace corvelin::app::exporting
