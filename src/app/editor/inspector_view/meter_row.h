#pragma once
// The sound panel's loudness meter: the bar with its fill and target tick, the scale, the reading and the
// status sentence. It takes no clicks, so a locked card draws it as it is.

#include "app/editor/editor.h"
#include "app/inspector/loudness_view.h"
#include "ui/element_tree/element.h"

namespace corvelin::app::editor::inspector_view {

ui::AnyElement meter_view(const Editor& e, const inspector::sound::LoudnessView& meter);

}  // namespace corvelin::app::editor::inspector_view
