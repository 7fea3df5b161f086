#pragma once
// The Library panel's composition: which header pieces, search row, sub-strip and body each tab and sub-tab
// shows, and the heading every body puts over a run of items.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/controls/group_title.h"
#include "app/library_tabs/items.h"
#include "app/library_tabs/online/online_search.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::library_view {

// The heading over a run of items (the widget kit's, which the Brands tab shares).
using controls::group_title;

// The body under the header.
enum class Body : std::uint8_t { online, generated, script_words, lines, overlays, templates, brands, items };
Body body_for(library_tabs::Tab tab, std::string_view sub_tab);

// What the online search looks for on the sub-tab: Stock, Fonts, Stickers and Icons; none elsewhere.
std::optional<library_tabs::online::OnlineSpec> online_spec(std::string_view sub_tab);

// Every tab but Script shows the search row, and not on Media's "Generated".
bool shows_search_row(library_tabs::Tab tab, std::string_view sub_tab);
// Every tab but Brands shows the sub-strip.
bool shows_sub_strip(library_tabs::Tab tab);

}  // namespace corvelin::app::library_view
