#pragma once
// The settings dialog's state: closed at start, on its first page.

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin::app::settings_view {

// The dialog's pages, in the order of its sidebar.
inline constexpr std::array<std::string_view, 16> kPages = {
    "general",  "library",     "recording",    "prompter", "editing", "export",  "agent",     "generative",
    "controllers", "integrations", "account", "privacy", "about",   "feedback", "changelog", "shortcuts"};

struct SettingsUi {
  bool open = false;
  std::size_t page = 0;  // into kPages; the dialog opens on the page it showed last
  std::optional<std::string> armed;  // a row's action waiting for its second click
  // When the library page last measured its folders; none: at the next showing.
  std::optional<std::chrono::steady_clock::time_point> folders_measured;
  bool search_asked = false;  // the search field takes the keyboard at the next frame

  std::string_view page_name() const { return page < kPages.size() ? kPages[page] : kPages[0]; }
};

}  // namespace corvelin::app::settings_view
