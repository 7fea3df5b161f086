#pragma once
// The settings dialog's state: closed at start, on its first page.

#include <chrono>
#include <optional>

#include "app/settings_view/model/settings_dialog.h"

namespace corvelin::app::settings_view {

struct SettingsUi {
  // Open or not, the page (the dialog opens on the page it showed last), the query and a row's action
  // waiting for its second click.
  settings_dialog::Dialog dialog;
  // When the library page last measured its folders; none: at the next showing.
  std::optional<std::chrono::steady_clock::time_point> folders_measured;
  bool search_asked = false;  // the search field takes the keyboard at the next frame
};

}  // namespace corvelin::app::settings_view
