#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult apply_scene_preset(Project&, const ApplyScenePresetArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(ApplyScenePresetArgs::command_name)));
}

}  // namespace corvelin::Editing
