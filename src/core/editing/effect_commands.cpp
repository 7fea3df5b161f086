#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult add_effect(Project&, const AddEffectArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(AddEffectArgs::command_name)));
}

EditResult update_effect(Project&, const UpdateEffectArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(UpdateEffectArgs::command_name)));
}

EditResult remove_effect(Project&, const RemoveEffectArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(RemoveEffectArgs::command_name)));
}

EditResult move_effect(Project&, const MoveEffectArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(MoveEffectArgs::command_name)));
}

EditResult set_keyframes(Project&, const SetKeyframesArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetKeyframesArgs::command_name)));
}

}  // namespace corvelin::Editing
