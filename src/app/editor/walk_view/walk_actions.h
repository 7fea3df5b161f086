#pragma once
// What the permissions walk's buttons start outside the program: the desktop's settings program on a privacy
// pane, and the command that reopens the program once this process has ended.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/room_state.h"
#include "app/record/walk.h"
#include "core/result.h"

namespace corvelin::app::editor {

// The settings program found on PATH, none when the desktop has none.
std::optional<std::filesystem::path> settings_program();

// The privacy pane of a step: "camera", "microphone", "privacy".
std::string_view settings_pane(record::walk::Step step);

// Opens the desktop's settings on `pane`: through `launcher` when one is set, else the settings program
// found on PATH; the error text when nothing opened.
Result<void, std::string> open_settings_pane(const std::optional<SettingsLauncher>& launcher, std::string_view pane);

// Starts `program` with its standard streams on /dev/null and without waiting for it (it is reaped when it
// ends); the system's error text when it couldn't start.
Result<void, std::string> start_detached(const std::string& program, const std::vector<std::string>& arguments);

// The nearest of `executable` and its parents whose extension is ".app" in any letter case, else `executable`.
std::filesystem::path bundle_of(const std::filesystem::path& executable);

}  // namespace corvelin::app::editor
