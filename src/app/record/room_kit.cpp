/*
 * Both functions have empty bodies, so a call leaves its argument as it was.
 */
#include "app/record/room_kit.h"

namespace corvelin::app::record {

void follow_room_kit(RoomKit&) {}

void monitor_tick(MonitorUi&) {}

}  // namespace corvelin::app::record
