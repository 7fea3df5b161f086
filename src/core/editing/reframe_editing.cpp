#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult set_reframe(Project&, const SetReframeArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetReframeArgs::command_name)));
}

EditResult set_zoom_follow(Project&, const SetZoomFollowArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetZoomFollowArgs::command_name)));
}

}  // namespace corvelin::Editing
