/*
 * Leaves keystrokes untouched and answers a script run with a single diagnostic line.
 */
#include "app/drive/drive.h"

#include "app/shell/model/log.h"

namespace corvelin::app::drive {

void guard_keys(ui::App&) {}

void run(ui::App&, const std::filesystem::path&) { log::diagnostic("--drive: the scripted driver isn't built yet"); }

}  // namespace corvelin::app::drive
