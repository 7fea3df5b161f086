#pragma once
// The settings dialog's state: closed at start.

namespace corvelin::app::settings_view {

struct SettingsUi {
  bool open = false;
};

}  // namespace corvelin::app::settings_view
