#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult move_time(Project&, const MoveTimeArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(MoveTimeArgs::command_name)));
}

}  // namespace corvelin::Editing
