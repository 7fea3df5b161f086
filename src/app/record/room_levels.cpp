/*
 * Builds the top bar's texts from the arguments alone, with no state kept between calls: a fixed
 * face for each level, and the destination chip with its two rows.
 */
#include "app/record/room_levels.h"

#include <fmt/format.h>

namespace corvelin::app::record {

LevelFace level_face(ControlLevel level) {
  switch (level) {
    case ControlLevel::essentials: return {"icons/level-essentials.svg", "Essentials", "Just the essentials"};
    case ControlLevel::console: return {"icons/level-console.svg", "Console", "Inputs and script beside the stage"};
    case ControlLevel::full: return {"icons/level-full.svg", "Full control", "Every prompter control"};
  }
  // Reached only by a byte outside the three levels, which then gets the essentials face.
  return {"icons/level-essentials.svg", "Essentials", "Just the essentials"};
}

DestinationChoice destination_choice(const std::optional<std::string>& project, bool into_new,
                                     std::string_view folder) {
  // The chip and both ticks derive from this one flag, so exactly one row is ticked and the chip
  // names that row.
  const bool into_this = project && !into_new;
  DestinationChoice out;
  out.chip = into_this ? "Into this project" : "Into a new project";
  // The last three values are ticked, enabled and into_new; all are bools, so a swapped pair would
  // still compile.
  out.rows[0] = {"rec-dest-into", "Into this project", project ? *project : "no project open",
                 into_this,       project.has_value(), false};
  out.rows[1] = {"rec-dest-new",
                 "Into a new project",
                 fmt::format("made when you press Record, in {}", folder),
                 !into_this,
                 true,
                 true};
  return out;
}

}  // namespace corvelin::app::record
