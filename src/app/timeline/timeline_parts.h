#pragma once
// The parts of the timeline, transcript and viewer that the editor holds beside the panels: the timeline's
// status line, the viewer's screen, the speech-model download prompt, the auto-zoom popover and the word
// being edited in the transcript. Until those panels are built they hold their start values, and the
// prompt never downloads.

#include <chrono>
#include <optional>
#include <string>

namespace corvelin::app::timeline {

// The timeline of an open project; its one-line status message is shown for 5 seconds.
struct Timeline {
  std::optional<std::string> message;
  std::chrono::steady_clock::time_point said_at{};

  void say(std::string text, std::chrono::steady_clock::time_point now);
};

struct Screen {};

// What a poll of a download prompt found.
enum class DownloadOutcome { nothing_new, installed, cancelled, failed };

struct ModelPrompt {
  bool downloading = false;  // in one of its download stages

  DownloadOutcome poll();
};

enum class ZoomSensitivity { low, medium, high };

struct AutoZoomPanel {
  bool open = false;
  double level = 1.75;
  ZoomSensitivity sensitivity = ZoomSensitivity::medium;
};

struct WordEdit {};

}  // namespace corvelin::app::timeline
