#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult insert_clip(Project&, const InsertClipArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(InsertClipArgs::command_name)));
}

EditResult check_source(const Clip&, const Project&) {
  return unexpected(EditError::not_implemented("check_source"));
}

EditResult check_content(const Clip&, const Track&, const Project&) {
  return unexpected(EditError::not_implemented("check_content"));
}

Time insertion_point(const Project&, Time at, const IdSet&, EditContext&) { return at; }

std::vector<std::string> held_frames(const Transition&, const Track&, const Project&) { return {}; }

}  // namespace corvelin::Editing
