#pragma once
// The top bar's kit chip and its dropdown in plain values: what the chip reads, which rows the menu offers
// (only the project's own row while the take goes into a project, else Plain and the library's kits), and the
// two decisions the room's follow step takes on every poll: which font files are new to the text system, and
// whether the teleprompter must be told other colours.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/record/kit.h"

namespace corvelin::app::record {

struct KitChipFace {
  // The look's accent, background, surface and text colours; none without a look (the chip shows an icon).
  std::optional<std::array<std::string, 4>> swatches;
  std::string label;   // "Plain", or "Kit " and the shown kit's title
  bool newer = false;  // the project's kit has a newer version in the library
};

KitChipFace kit_chip_face(const RoomKit& kit);

struct KitMenuRow {
  std::string id;  // "rec-kit-project", "rec-kit-plain", or "rec-kit-" and the kit's name, spaces as "_"
  std::string label;
  std::string detail;
  bool ticked = false;
  bool enabled = true;
  std::optional<std::string> pick;    // the kit id a click picks; none picks Plain
  std::vector<std::string> swatches;  // a library kit's four colours; empty for the other rows
};

struct KitMenu {
  std::vector<KitMenuRow> rows;
  bool empty_library = false;  // Plain is all there is to offer: the menu says how to make a kit
  std::string line;            // what the shown state means for the next take
};

KitMenu kit_menu(const RoomKit& kit);

// The look's font files the text system has not been given yet, in the look's order; they count as given
// from now on, whether or not they load, so a bad file is tried once a run.
std::vector<std::filesystem::path> fonts_to_add(RoomKit& kit);

// The log text of a change of the prompter's colours from `last` (what it was last given) to `now`, with
// "off (its own)" when the kit gives none; none when nothing changed.
std::optional<std::string> colours_change(const std::optional<PrompterColours>& last,
                                          const std::optional<PrompterColours>& now);

}  // namespace corvelin::app::record
