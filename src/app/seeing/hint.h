#pragma once
// The one-line hint under the colour view's before/after picture.

#include <optional>
#include <string>

namespace corvelin::app::seeing {

// `program_view`: the view shows the composed program picture, not the camera source. The takes are the names
// of the camera takes under the playhead and in the colour panel.
std::string hint(bool program_view, const std::optional<std::string>& playhead_take,
                 const std::optional<std::string>& panel_take, bool has_camera_take);

}  // namespace corvelin::app::seeing
