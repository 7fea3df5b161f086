#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult apply_layout(Project&, const ApplyLayoutArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(ApplyLayoutArgs::command_name)));
}

EditResult zoom_to_region(Project&, const ZoomToRegionArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(ZoomToRegionArgs::command_name)));
}

EditResult set_format_layout(Project&, const SetFormatLayoutArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetFormatLayoutArgs::command_name)));
}

EditResult adopt_format(Project&, const AdoptFormatArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(AdoptFormatArgs::command_name)));
}

EditResult add_motion(Project&, const AddMotionArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(AddMotionArgs::command_name)));
}

}  // namespace corvelin::Editing
