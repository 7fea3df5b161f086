/*
 * Returns the sentence of the first case that holds, so the order of the checks ranks them: a
 * missing camera take outranks even the program view.
 */
#include "app/seeing/hint.h"

#include <fmt/format.h>

namespace corvelin::app::seeing {

std::string hint(bool program_view, const std::optional<std::string>& playhead_take,
                 const std::optional<std::string>& panel_take, bool has_camera_take) {
  if (!has_camera_take) return "No camera take in this project";
  if (program_view) return "The graded camera in the composed frame";
  if (!playhead_take) return "No camera at the playhead";
  // An unset panel take counts as agreeing with the playhead.
  if (!panel_take || panel_take == playhead_take) return "Drag the line: before | after";
  return fmt::format("{} is at the playhead; the panel is on {}", *playhead_take, *panel_take);
}

}  // namespace corvelin::app::seeing
