#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult place_media(Project&, const PlaceMediaArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(PlaceMediaArgs::command_name)));
}

}  // namespace corvelin::Editing
