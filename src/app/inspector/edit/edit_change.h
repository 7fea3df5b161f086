#pragma once
// An inspector field change turned into what the caller does: `make` builds the step label and commands
// of a field, `change` also dry-runs them and says whether anything would change at all. The fields not
// listed in `Field` come with the inspector.

#include <string>

#include "app/inspector/change.h"
#include "app/inspector/field.h"
#include "app/inspector/field_input.h"
#include "app/inspector/targets.h"
#include "app/timeline/edits.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::edit {

// The label and commands (both empty: nothing to do), or the sentence that refuses the value.
Result<timeline::Edit, std::string> make(const Project& project, const Targets& targets, const Field& field,
                                         const FieldInput& value);
// Unchanged when the commands would leave the project as it is; a refusal of the dry run is passed on.
Result<Change, std::string> change(const Project& project, const Targets& targets, const Field& field,
                                   const FieldInput& value);

}  // namespace corvelin::app::inspector::edit
