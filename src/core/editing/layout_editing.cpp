#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult set_default_layout(Project&, const SetDefaultLayoutArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetDefaultLayoutArgs::command_name)));
}

EditResult add_layout_region(Project&, const AddLayoutRegionArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(AddLayoutRegionArgs::command_name)));
}

EditResult set_layout_region(Project&, const SetLayoutRegionArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetLayoutRegionArgs::command_name)));
}

EditResult remove_layout_region(Project&, const RemoveLayoutRegionArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(RemoveLayoutRegionArgs::command_name)));
}

EditResult apply_layout_preset(Project&, const ApplyLayoutPresetArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(ApplyLayoutPresetArgs::command_name)));
}

EditResult set_scene(Project&, const SetSceneArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetSceneArgs::command_name)));
}

}  // namespace corvelin::Editing
