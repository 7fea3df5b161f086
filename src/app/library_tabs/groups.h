#pragma once
// What the Library panel shows for a tab, a sub-tab and a search text, and the look-up of one item by its id
// for the item card and for a drop. Everything is made anew on each call from the project, the built-in
// catalogues and the kit; nothing changes.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "app/library_tabs/items.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::library_tabs {

// The titled groups of the sub-tab (matched by its exact label; any other label gets the tab's default
// groups), keeping, when the search text trimmed and lower-cased is not empty, only the items whose
// lower-cased name or detail holds it; groups left without items are dropped. Without a kit folder there are
// no kit sounds and no kit templates.
std::vector<Group> groups_in(Tab tab, std::string_view sub_tab, const Project& project, std::string_view search,
                             const std::optional<std::filesystem::path>& kit_folder);

// Whether the sub-tab's groups follow from the project, the search text and the built-in catalogues alone
// (they read no kit folder and no file), so that a list may keep them while its project snapshot stays.
bool from_project_alone(Tab tab, std::string_view sub_tab);

// The first item with exactly this id, tab by tab and sub-tab by sub-tab in rail order; none when no group
// holds it.
std::optional<Item> find_in(const Project& project, std::string_view id,
                            const std::optional<std::filesystem::path>& kit_folder);

}  // namespace corvelin::app::library_tabs
