#include "app/timeline/timeline_parts.h"

#include <utility>

namespace corvelin::app::timeline {

void Timeline::say(std::string text, std::chrono::steady_clock::time_point now) {
  message = std::move(text);
  said_at = now;
}

DownloadOutcome ModelPrompt::poll() { return DownloadOutcome::nothing_new; }

}  // namespace corvelin::app::timeline
