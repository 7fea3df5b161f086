/*
 * Answers questions about the Library rail's tabs from one constant table, and builds the id of a
 * template item. Key, label and sub-tabs come from the row at the tab's position, and the rail
 * functions go through the same accessors, so a renamed tab changes in one place. The returned
 * views and spans point into static data and stay valid for the whole run.
 */
#include "app/library_tabs/items.h"

#include <fmt/format.h>

#include "core/graphic_templates/graphic_template.h"

namespace corvelin::app::library_tabs {

namespace {

struct TabFacts {
  std::string_view key;
  std::string_view label;
  std::span<const std::string_view> sub_tabs;
};

constexpr std::array<std::string_view, 7> kMediaSubTabs = {"All",   "Takes", "B-roll",   "Images",
                                                           "Other", "Stock", "Generated"};
constexpr std::array<std::string_view, 2> kScriptSubTabs = {"Lines", "Words"};
constexpr std::array<std::string_view, 3> kTextSubTabs = {"Titles", "Captions", "Fonts"};
constexpr std::array<std::string_view, 3> kEffectsSubTabs = {"Effects", "Overlays", "Transitions"};
constexpr std::array<std::string_view, 5> kGraphicsSubTabs = {"Brand blocks", "Templates", "Section cards", "Stickers",
                                                              "Icons"};
constexpr std::array<std::string_view, 2> kAudioSubTabs = {"Music", "SFX"};
constexpr std::array<std::string_view, 1> kBrandsSubTabs = {"All kits"};

// Row order must match the Tab enum, because tab_facts_of indexes by the enum's value; swapped
// rows would still compile and show one tab's sub-tabs under another.
constexpr std::array<TabFacts, 7> kTabFacts = {{
    {"media", "Media", kMediaSubTabs},
    {"script", "Script", kScriptSubTabs},
    {"text", "Text", kTextSubTabs},
    {"effects", "Effects", kEffectsSubTabs},
    {"graphics", "Graphics", kGraphicsSubTabs},
    {"audio", "Audio", kAudioSubTabs},
    {"brands", "Brands", kBrandsSubTabs},
}};

const TabFacts& tab_facts_of(Tab tab) { return kTabFacts[static_cast<std::size_t>(tab)]; }

}  // namespace

std::string_view tab_key(Tab tab) { return tab_facts_of(tab).key; }

std::string_view tab_label(Tab tab) { return tab_facts_of(tab).label; }

std::span<const std::string_view> sub_tabs(Tab tab) { return tab_facts_of(tab).sub_tabs; }

std::string template_item_id(const graphic_templates::GraphicTemplate& graphic) {
  return fmt::format("template:{}", graphic.is_saved() ? graphic.full_id() : graphic.id);
}

namespace rail {

std::optional<Tab> tab_from_key(std::string_view key) {
  for (Tab tab : kTabs)
    if (tab_key(tab) == key) return tab;
  return std::nullopt;
}

std::string tooltip(Tab tab, bool mac_keys) {
  // Audio is at position 5, so it gets the number 6, as in "Ctrl+Alt+6".
  const int number = static_cast<int>(tab) + 1;
  return fmt::format("{}  {}{}", tab_label(tab), mac_keys ? "\u2325\u2318" : "Ctrl+Alt+", number);
}

}  // namespace rail

}  // namespace corvelin::app::library_tabs
