#pragma once
// The scripted driver (--drive): a script of input steps and checks run against the main window. It is not
// part of the build yet: guarding the keys does nothing, and a run says so once and starts nothing.

#include <filesystem>

namespace corvelin::ui {
class App;
}

namespace corvelin::app::drive {

// Stops every keystroke the driver is not dispatching itself.
void guard_keys(ui::App& app);

// Runs the script against the main window.
void run(ui::App& app, const std::filesystem::path& script);

}  // namespace corvelin::app::drive
