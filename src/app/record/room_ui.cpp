#include "app/record/room_ui.h"

namespace corvelin::app::record {

void monitor_tick(MonitorUi&) {}

}  // namespace corvelin::app::record
