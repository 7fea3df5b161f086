#include "core/graphics/insert_template.h"

#include <string>

namespace corvelin::Editing {

// Not built yet: each command here is refused as not implemented.

EditResult insert_template(Project&, const InsertTemplateArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(InsertTemplateArgs::command_name)));
}

}  // namespace corvelin::Editing
