#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult move_clips(Project&, const MoveClipsArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(MoveClipsArgs::command_name)));
}

EditResult update_clip(Project&, const UpdateClipArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(UpdateClipArgs::command_name)));
}

EditResult link(Project&, const LinkArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(LinkArgs::command_name)));
}

EditResult unlink(Project&, const UnlinkArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(UnlinkArgs::command_name)));
}

Result<std::vector<std::string>, EditError> expand(const Project&, const std::vector<std::string>&, bool) {
  return unexpected(EditError::not_implemented("expand"));
}

}  // namespace corvelin::Editing
