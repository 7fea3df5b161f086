#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult normalize_speech(Project&, const NormalizeSpeechArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(NormalizeSpeechArgs::command_name)));
}

}  // namespace corvelin::Editing
