#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult blade(Project&, const BladeArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(BladeArgs::command_name)));
}

EditResult trim(Project&, const TrimArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(TrimArgs::command_name)));
}

EditResult roll(Project&, const RollArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(RollArgs::command_name)));
}

EditResult slip(Project&, const SlipArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SlipArgs::command_name)));
}

EditResult slide(Project&, const SlideArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SlideArgs::command_name)));
}

}  // namespace corvelin::Editing
