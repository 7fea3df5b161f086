#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult hold_frame(Project&, const HoldFrameArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(HoldFrameArgs::command_name)));
}

EditResult set_speed(Project&, const SetSpeedArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetSpeedArgs::command_name)));
}

}  // namespace corvelin::Editing
