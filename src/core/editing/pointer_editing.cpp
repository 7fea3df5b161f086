#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult set_pointer_style(Project&, const SetPointerStyleArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetPointerStyleArgs::command_name)));
}

EditResult set_click_ripples(Project&, const SetClickRipplesArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetClickRipplesArgs::command_name)));
}

EditResult hide_pointer(Project&, const HidePointerArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(HidePointerArgs::command_name)));
}

}  // namespace corvelin::Editing
