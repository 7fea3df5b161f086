#pragma once
// The top bar's two controls of the Recording room as plain values: each level's button (icon, label,
// tooltip) and where the next take goes, with the chip's label and the dropdown's two rows.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/record/room_ui.h"

namespace corvelin::app::record {

inline constexpr std::array<ControlLevel, 3> kLevels{ControlLevel::essentials, ControlLevel::console,
                                                     ControlLevel::full};

struct LevelFace {
  std::string_view icon;
  std::string_view label;  // shown only on the current level's button
  std::string_view tip;

  friend bool operator==(const LevelFace&, const LevelFace&) = default;
};

LevelFace level_face(ControlLevel level);

struct DestinationRow {
  std::string id;  // its element id and mark
  std::string label;
  std::string detail;
  bool ticked = false;
  bool enabled = false;
  bool into_new = false;  // what choosing it sets the destination to

  friend bool operator==(const DestinationRow&, const DestinationRow&) = default;
};

struct DestinationChoice {
  std::string chip;  // the chip's label
  std::array<DestinationRow, 2> rows;

  friend bool operator==(const DestinationChoice&, const DestinationChoice&) = default;
};

// `project`: the open project's name, none while no project is open; `folder`: the library folder in
// force, as the person reads it. With no project open every take goes into a new project, whatever
// `into_new` holds.
DestinationChoice destination_choice(const std::optional<std::string>& project, bool into_new, std::string_view folder);

}  // namespace corvelin::app::record
