#pragma once
// What stands behind the Settings dialog's folder, cache and model rows: the folders that can be measured
// and cleared, measuring them in the background at most every 5 s, clearing one, choosing a folder with
// the desktop's folder chooser, and replacing the watch folders.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_view/settings_ui.h"

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::editor {

class Editor;

// A row and the folder it measures and clears.
struct SettingsFolder {
  std::string key;
  std::filesystem::path folder;
  friend bool operator==(const SettingsFolder&, const SettingsFolder&) = default;
};
// The two model folders, then the open project's graphic render cache and analysis cache.
std::vector<SettingsFolder> settings_folders(const Editor& e);

// What one measuring finds: each folder's size (the analysis cache without the graphic cache inside it,
// never below 0) and the camera hub's ".json" entries.
struct Measured {
  std::map<std::string, settings_view::FolderSize> sizes;
  settings_view::HubCount hub;
};
Measured measure_folders(const std::vector<SettingsFolder>& folders, const std::filesystem::path& hub);

// Whether a drawing at `now` starts a measuring: the library page or a search shows, none runs, and the
// last ended at least 5 s ago (or is forgotten).
bool measure_due(const settings_view::SettingsUi& ui, std::chrono::steady_clock::time_point now);
// Starts the measuring on the background executor when due; its result comes back in one update.
void settings_measure(Editor& e, ui::Context<Editor>& cx);

// Clears the row's folder (the graphic cache to the Trash at once, the analysis cache but its "graphic"
// folder, a model folder whole), logs the outcome and has the next drawing measure again. A key with no
// folder (a cache with no project open) only ends the confirmation.
void settings_clear(Editor& e, std::string_view key, ui::Context<Editor>& cx);

// Asks for one folder with the prompt on the chooser's confirm button; a chosen folder goes to `apply`,
// then the window redraws. A cancel or failure does nothing.
using ApplyFolder = std::function<void(Editor&, const std::filesystem::path&, ui::Context<Editor>&)>;
void settings_pick_folder(Editor& e, std::string prompt, ApplyFolder apply, ui::Context<Editor>& cx);

// The apply steps of the folder rows.
void apply_library_folder(Editor& e, const std::filesystem::path& chosen, ui::Context<Editor>& cx);
void apply_shared_library(const std::filesystem::path& asset_root, const std::filesystem::path& chosen);
void apply_script_vault(Editor& e, const std::filesystem::path& chosen, ui::Context<Editor>& cx);
void apply_watch_add(Editor& e, const std::filesystem::path& chosen, ui::Context<Editor>& cx);

// Replaces the watch folders, saves the settings, watches the new set and logs the list.
void settings_watch(Editor& e, std::vector<std::filesystem::path> folders, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
