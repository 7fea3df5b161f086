#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult set_caption_text(Project&, const SetCaptionTextArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetCaptionTextArgs::command_name)));
}

}  // namespace corvelin::Editing
