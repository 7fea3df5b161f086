#pragma once
// The control at the right of each Settings row, chosen by the row's key: the General page's folders and
// switches, the library page's folders, caches, models and graphics renderer. A key with no control here
// gives the empty frame. Built anew every drawing; each click holds the editor weakly.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/settings/settings_folders.h"
#include "app/settings_view/model/settings_dialog.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

ui::AnyElement settings_control(Editor& e, const settings_dialog::Row& row, ui::Window& window,
                                ui::Context<Editor>& cx);

// What a cache or model row shows of its folder; none without the folder (a cache with no project open).
struct CacheRowView {
  std::filesystem::path folder;
  std::string status;
  bool live = false;
  bool exists = false;  // measured and there: it can be revealed and cleared
};
std::optional<CacheRowView> cache_row_view(std::string_view key, const std::vector<SettingsFolder>& folders,
                                           const std::map<std::string, settings_view::FolderSize>& sizes);

// The camera hub row's status: "Detected · 1 script", "Detected · {} scripts", or that it isn't there.
std::string hub_words(const settings_view::HubCount& hub);

// The "Show in the menu bar" switch as its row shows it. Where the desktop refused the item (it has no status
// area) the switch is off whatever the setting holds, and the line under it says why; the setting is kept for
// a desktop that has one.
struct MenuBarSwitch {
  bool on = true;
  std::optional<std::string> refused;  // the line under the switch
};
MenuBarSwitch menu_bar_switch(const Editor& e);

}  // namespace corvelin::app::editor
