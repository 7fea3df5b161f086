#pragma once
// The parts of the transcript and viewer that the editor holds beside the panels: the viewer's screen, the
// auto-zoom popover and the word being edited in the transcript. Until those panels are built they hold
// their start values.

#include "app/timeline/auto_zoom_panel.h"

namespace corvelin::app::timeline {

struct Screen {};

struct WordEdit {};

}  // namespace corvelin::app::timeline
