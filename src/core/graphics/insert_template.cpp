#include "core/graphics/insert_template.h"

#include <string>

namespace corvelin::editing {

// Not built yet: each command here is refused as not implemented.

EditResult insert_template(Project&, const InsertTemplateArgs&, EditContext&) {
  return unexpected(EditError::not_implemented(std::string(InsertTemplateArgs::command_name)));
}

}  // namespace corvelin::editing
