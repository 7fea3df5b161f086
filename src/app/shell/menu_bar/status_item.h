#pragma once
// The menu-bar model on the desktop's status item: the item installed with the application's icon (or,
// with CORVELIN_FAKE_STATUS_ITEM=1, the toolkit's stand-in item, so driver scripts press rows where no
// desktop has a status area), its presses queued for the window task, and the model shown as its rows.

#include <memory>
#include <string>

#include "app/shell/model/menu_bar_model.h"
#include "ui/platform/status_item.h"

namespace corvelin::app::menu_bar {

// Else why there is none ("the desktop has no status area").
Result<std::unique_ptr<ui::StatusItem>, std::string> install_status_item();

// The model's rows tagged with their actions' tags; NUL characters left out of every title.
ui::StatusMenu status_menu(const Model& model);

// The 36-by-36 icon: a ring around a dot in black on transparent, as a PNG.
std::string icon_png();

}  // namespace corvelin::app::menu_bar
