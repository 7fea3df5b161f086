/*
 * Turns the room's kit state into plain data for the chip, its menu and the teleprompter log,
 * without reading the library itself. The chip and the menu both start from the shown state, or
 * plain before the first re-read, so they agree on the kit. Only fonts_to_add changes the RoomKit,
 * by recording which font files it has given out.
 */
#include "app/record/kit_chip.h"

#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

namespace corvelin::app::record {
namespace {

// Before the first re-read the room shows no kit.
const Shown& shown_or_plain(const RoomKit& kit) {
  // Static because a reference to it is returned and must outlive the call.
  static const Shown plain{shown::Plain{}};
  return kit.shown ? *kit.shown : plain;
}

bool shows_a_kit(const Shown& shown) {
  return std::holds_alternative<shown::Chosen>(shown.value) || std::holds_alternative<shown::Project>(shown.value);
}

std::string row_id(std::string name) {
  std::replace(name.begin(), name.end(), ' ', '_');
  return "rec-kit-" + name;
}

}  // namespace

KitChipFace kit_chip_face(const RoomKit& kit) {
  const Shown& shown = shown_or_plain(kit);
  KitChipFace face;
  // Accent, background, surface, text: the same order as the menu rows use.
  if (kit.look) face.swatches = std::array{kit.look->accent, kit.look->background, kit.look->surface, kit.look->text};
  face.label = shows_a_kit(shown) ? "Kit " + shown.title() : std::string("Plain");
  if (const auto* own = std::get_if<shown::Project>(&shown.value)) face.newer = own->newer.has_value();
  return face;
}

KitMenu kit_menu(const RoomKit& kit) {
  const Shown& shown = shown_or_plain(kit);
  KitMenu menu;
  menu.line = shown.line();
  const bool project =
      std::holds_alternative<shown::Project>(shown.value) || std::holds_alternative<shown::ProjectPlain>(shown.value);
  if (project) {
    // The project's kit is changed in the library's Brands tab, not here.
    menu.rows.push_back(KitMenuRow{"rec-kit-project", shown.title(), "this project's", true, false, std::nullopt, {}});
    return menu;
  }
  // A missing kit marks the Plain row, since that take starts plain.
  const bool plain =
      std::holds_alternative<shown::Plain>(shown.value) || std::holds_alternative<shown::Missing>(shown.value);
  menu.rows.push_back(KitMenuRow{"rec-kit-plain", "Plain", "no kit", plain, true, std::nullopt, {}});
  const std::optional<RolledKit> rolled = shown.rolled();
  for (const kit_editor::KitRow& row : kit.kits) {
    menu.rows.push_back(KitMenuRow{row_id(row.name),
                                   row.name,
                                   fmt::format("v{}", row.version),
                                   rolled && rolled->id == row.id,
                                   true,
                                   row.id,
                                   {row.accent, row.background, row.surface, row.text}});
  }
  menu.empty_library = kit.kits.empty();
  return menu;
}

std::vector<std::filesystem::path> fonts_to_add(RoomKit& kit) {
  std::vector<std::filesystem::path> out;
  if (!kit.look) return out;
  for (const std::filesystem::path& file : kit.look->font_files) {
    // The insert succeeds once per path, so a second call with the same look returns nothing. A
    // file counts as loaded as soon as it is returned.
    if (kit.loaded_fonts.insert(file).second) out.push_back(file);
  }
  return out;
}

std::optional<std::string> colours_change(const std::optional<PrompterColours>& last,
                                          const std::optional<PrompterColours>& now) {
  // None means there is nothing to log; two absent sets count as equal.
  if (last == now) return std::nullopt;
  return fmt::format("prompter colours {}", now ? PrompterColours::describe(*now) : std::string("off (its own)"));
}

}  // namespace corvelin::app::record
