#include "core/joins/through_edits.h"

#include <string>

namespace corvelin::ThroughEdits {

Result<void, EditError> join(Project&, const JoinArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(JoinArgs::command_name)));
}

Result<void, EditError> join_all_with_notes(Project&, const JoinThroughEditsArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(JoinThroughEditsArgs::command_name)));
}

}  // namespace corvelin::ThroughEdits
