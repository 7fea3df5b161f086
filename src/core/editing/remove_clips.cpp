#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult remove_clips(Project&, const RemoveClipsArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(RemoveClipsArgs::command_name)));
}

}  // namespace corvelin::Editing
