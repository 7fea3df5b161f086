#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult update_project(Project&, const UpdateProjectArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(UpdateProjectArgs::command_name)));
}

EditResult update_settings(Project&, const UpdateSettingsArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(UpdateSettingsArgs::command_name)));
}

EditResult update_production(Project&, const UpdateProductionArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(UpdateProductionArgs::command_name)));
}

}  // namespace corvelin::Editing
