#pragma once
// The parts of the viewer that the editor holds beside the panels: the viewer's screen and the auto-zoom
// popover. Until those panels are built they hold their start values.

#include "app/timeline/auto_zoom_panel.h"

namespace corvelin::app::timeline {

struct Screen {};

}  // namespace corvelin::app::timeline
