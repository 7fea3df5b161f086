#pragma once
// The hear-yourself monitor's state as the room's monitor texts read it, and its line in the driver's dump.

#include <string>

#include "app/editor/room_state.h"
#include "app/record/monitor.h"

namespace corvelin::app::editor {

class Editor;

record::RoomMonitor room_monitor_of(const MonitorState& monitor);
// "monitor on … device-opens {}".
std::string monitor_dump(const Editor& e);

}  // namespace corvelin::app::editor
