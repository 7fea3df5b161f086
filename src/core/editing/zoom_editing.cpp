#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult add_zoom(Project&, const AddZoomArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(AddZoomArgs::command_name)));
}

EditResult set_zoom(Project&, const SetZoomArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetZoomArgs::command_name)));
}

EditResult remove_zoom(Project&, const RemoveZoomArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(RemoveZoomArgs::command_name)));
}

EditResult zoom_to_words(Project&, const ZoomToWordsArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(ZoomToWordsArgs::command_name)));
}

}  // namespace corvelin::Editing
