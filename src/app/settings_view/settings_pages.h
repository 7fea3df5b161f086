#pragma once
// How the Settings dialog's side bar and header show each page: its group, icon and the line under its
// title. The page's key and title are the model's (settings_dialog.h).

#include <array>
#include <cstdint>
#include <string_view>

#include "app/settings_view/model/settings_dialog.h"

namespace corvelin::app::settings_view {

struct PageLook {
  std::string_view group;  // as stored; the side bar shows it in capitals
  std::string_view icon;
  std::uint32_t tint = 0x8A8A8A;
  std::string_view blurb;
};

const PageLook& look_of(settings_dialog::SettingsPage page);

// The side bar's groups in order, each with its first page and how many pages follow in it.
struct PageGroup {
  std::string_view label;
  std::uint8_t first = 0;
  std::uint8_t count = 0;
};
extern const std::array<PageGroup, 4> PAGE_GROUPS;

}  // namespace corvelin::app::settings_view
