#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult set_canvas_style(Project&, const SetCanvasStyleArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetCanvasStyleArgs::command_name)));
}

EditResult set_canvas(Project&, const SetCanvasArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetCanvasArgs::command_name)));
}

EditResult set_project_fade(Project&, const SetProjectFadeArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetProjectFadeArgs::command_name)));
}

EditResult set_motion_blur(Project&, const SetMotionBlurArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetMotionBlurArgs::command_name)));
}

EditResult set_visual_track(Project&, const SetVisualTrackArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetVisualTrackArgs::command_name)));
}

}  // namespace corvelin::Editing
