#include "app/library_tabs/groups.h"

#include <algorithm>
#include <string>

#include "app/library_tabs/sources.h"
#include "core/model/project.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::library_tabs {

namespace {

bool is_plain_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The search text as it is matched: trimmed, lower-cased, and whether that left it plain ASCII.
struct SearchNeedle {
  std::string text;
  bool ascii = true;

  explicit SearchNeedle(std::string_view search)
      : text(to_lower(trim_whitespace_and_newlines(search))), ascii(is_plain_ascii(text)) {}

  // Whether the text lower-cased holds the needle. Plain ASCII, which most names and details are, is folded in
  // place: it lower-cases to ASCII, which holds no other character.
  bool in(std::string_view haystack) const {
    if (is_plain_ascii(haystack)) return ascii && find_ascii_insensitive(haystack, text) != std::string_view::npos;
    return to_lower(haystack).find(text) != std::string::npos;
  }
};

// The groups moved into a list (a braced list would copy every item).
template <class... Groups>
std::vector<Group> listed(Groups&&... groups) {
  std::vector<Group> out;
  out.reserve(sizeof...(Groups));
  (out.push_back(std::forward<Groups>(groups)), ...);
  return out;
}

// The kit's sounds whose role is (or, with `bed` false, is not) the music bed; empty without a kit folder.
Group kit_sounds_of_roles(const Project& project, const std::optional<std::filesystem::path>& kit_folder,
                          std::optional<bool> bed) {
  if (!kit_folder) return Group{};
  Group group = kit_sound_items(project, *kit_folder);
  if (bed) {
    std::erase_if(group.items, [&](const Item& item) {
      const auto* sound = std::get_if<ItemKind::KitSound>(&item.kind.value);
      return !sound || (sound->role == "bed") != *bed;
    });
  }
  return group;
}

std::vector<Group> tab_groups(Tab tab, std::string_view sub, const Project& project,
                              const std::optional<std::filesystem::path>& kit_folder) {
  switch (tab) {
    case Tab::Media:
      if (sub == "Stock" || sub == "Generated") return {};
      if (sub == "Takes") return listed(takes(project));
      if (sub == "B-roll") return listed(files(project.media, FileFilter::broll));
      if (sub == "Images") return listed(files(project.media, FileFilter::image));
      if (sub == "Other") return listed(files(project.media, FileFilter::other));
      return listed(takes(project), files(project.media, FileFilter::broll), files(project.media, FileFilter::image),
                    files(project.media, FileFilter::other));
    case Tab::Script: return {};
    case Tab::Text:
      if (sub == "Fonts") return {};
      if (sub == "Captions") return listed(caption_styles(project));
      return listed(titles());
    case Tab::Effects:
      if (sub == "Overlays") return overlays();
      if (sub == "Transitions") return listed(transitions());
      return listed(effects(EffectDefinitionDomain::video), lights(), camera_moves(),
                    effects(EffectDefinitionDomain::audio));
    case Tab::Graphics: {
      if (sub == "Stickers" || sub == "Icons") return {};
      if (sub == "Brand blocks")
        return listed(brand_blocks(project), kit_sounds_of_roles(project, kit_folder, std::nullopt));
      if (sub == "Templates") {
        std::vector<Group> groups = listed(templates(project));
        for (Group& saved : saved_templates(project, kit_folder)) groups.push_back(std::move(saved));
        return groups;
      }
      return listed(section_card());
    }
    case Tab::Audio:
      if (sub == "SFX") {
        return listed(kit_sounds_of_roles(project, kit_folder, false), files(project.media, FileFilter::sound_effects),
                      built_in_sounds());
      }
      return listed(kit_sounds_of_roles(project, kit_folder, true), files(project.media, FileFilter::music));
    case Tab::Brands: return {};
  }
  return {};
}

}  // namespace

std::vector<Group> groups_in(Tab tab, std::string_view sub_tab, const Project& project, std::string_view search,
                             const std::optional<std::filesystem::path>& kit_folder) {
  std::vector<Group> groups = tab_groups(tab, sub_tab, project, kit_folder);
  const SearchNeedle needle(search);
  if (!needle.text.empty()) {
    for (Group& group : groups)
      std::erase_if(group.items, [&](const Item& item) { return !needle.in(item.name) && !needle.in(item.detail); });
  }
  std::erase_if(groups, [](const Group& group) { return group.items.empty(); });
  return groups;
}

bool from_project_alone(Tab tab, std::string_view) {
  // Media lists the project's takes and files; Script and Brands list nothing here. Every other tab reads the
  // kit, saved templates or folders of built-in assets on disk.
  return tab == Tab::Media || tab == Tab::Script || tab == Tab::Brands;
}

std::optional<Item> find_in(const Project& project, std::string_view id,
                            const std::optional<std::filesystem::path>& kit_folder) {
  for (Tab tab : kTabs) {
    for (std::string_view sub : sub_tabs(tab)) {
      for (Group& group : groups_in(tab, sub, project, "", kit_folder)) {
        const auto found =
            std::find_if(group.items.begin(), group.items.end(), [&](const Item& item) { return item.id == id; });
        if (found != group.items.end()) return std::move(*found);
      }
    }
  }
  return std::nullopt;
}

}  // namespace corvelin::app::library_tabs
