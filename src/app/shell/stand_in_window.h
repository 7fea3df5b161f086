#pragma once
// The window the application opens until its editor exists: one normal window, 1280 by 800, titled
// "Nimbrello", showing the name and the library folder in use (--library, else the settings' library
// folder) on the theme's window background.

#include <string>

#include "core/result.h"

namespace corvelin::ui {
class App;
}

namespace corvelin::app {

struct Launch;
class SecretStore;

// Opens the window (shown at once) and keeps it for `show_stand_in_window`; the settings are read from
// the application-support folder. Fails only where no window can be opened.
Result<void, std::string> open_stand_in_window(ui::App& app, const Launch& launch, SecretStore& secrets);

// Shows the window again and brings the application forward, as the desktop's reopen asks; nothing once
// it has closed.
void show_stand_in_window(ui::App& app);

}  // namespace corvelin::app
