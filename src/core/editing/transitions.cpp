#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult add_transition(Project&, const AddTransitionArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(AddTransitionArgs::command_name)));
}

EditResult update_transition(Project&, const UpdateTransitionArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(UpdateTransitionArgs::command_name)));
}

EditResult remove_transition(Project&, const RemoveTransitionArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(RemoveTransitionArgs::command_name)));
}

}  // namespace corvelin::Editing
