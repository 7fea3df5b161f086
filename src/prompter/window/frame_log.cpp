#include "prompter/window/frame_log.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "ui/window/frame_hook.h"

namespace corvelin::prompter {

struct FrameLog::Presented {
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, double>> reports;
};

FrameLog::FrameLog(std::optional<std::filesystem::path> path) : path_(std::move(path)) {
  if (!path_) return;
  presented_ = std::make_shared<Presented>();
  // The handler keeps its own reference, so a report that races the log's end still has somewhere to go.
  ui::set_presented_handler([presented = presented_](std::uint64_t frame, double seconds) {
    const std::lock_guard lock(presented->mutex);
    presented->reports.emplace_back(frame, seconds);
  });
}

FrameLog::~FrameLog() {
  if (presented_) ui::set_presented_handler(nullptr);
}

void FrameLog::write() {
  if (!path_ || written_) return;
  written_ = true;
  std::map<std::uint64_t, double> presented;
  {
    const std::lock_guard lock(presented_->mutex);
    // From the last to the first, so that the earliest report of a frame number is the one kept.
    for (auto it = presented_->reports.rbegin(); it != presented_->reports.rend(); ++it) {
      presented[it->first] = it->second;
    }
  }
  std::string text = "frame,drawn,presented,offset,moved\n";
  for (const FrameRow& row : rows) {
    const auto found = presented.find(row.frame);
    const double at = found == presented.end() ? -1.0 : found->second;
    fmt::format_to(std::back_inserter(text), "{},{:.6f},{:.6f},{:.3f},{}\n", row.frame, row.drawn, at, row.offset,
                   row.moved);
  }
  if (auto done = write_atomically(text, *path_); !done) {
    std::fputs(fmt::format("corvelin-prompter: the frame log didn't write: {}\n", done.error().message()).c_str(),
               stderr);
  }
}

}  // namespace corvelin::prompter
