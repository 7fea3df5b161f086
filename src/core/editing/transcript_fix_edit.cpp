#include "core/editing/editing.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult set_transcript_words(Project&, const SetTranscriptWordsArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(SetTranscriptWordsArgs::command_name)));
}

}  // namespace corvelin::Editing
