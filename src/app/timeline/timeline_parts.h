#pragma once
// The parts of the transcript and viewer that the editor holds beside the panels: the viewer's screen, the
// speech-model download prompt, the auto-zoom popover and the word being edited in the transcript. Until
// those panels are built they hold their start values, and the prompt never downloads.

#include "app/timeline/auto_zoom_panel.h"

namespace corvelin::app::timeline {

struct Screen {};

// What a poll of a download prompt found.
enum class DownloadOutcome { nothing_new, installed, cancelled, failed };

struct ModelPrompt {
  bool downloading = false;  // in one of its download stages

  DownloadOutcome poll();
};

struct WordEdit {};

}  // namespace corvelin::app::timeline
