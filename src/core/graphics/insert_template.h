#pragma once
// The insertTemplate command.

#include "core/commands/command_args.h"
#include "core/editing/edit_context.h"
#include "core/editing/editing.h"
#include "core/model/project.h"

namespace corvelin::editing {

EditResult insert_template(Project& project, const InsertTemplateArgs& args, EditContext& context);

}  // namespace corvelin::editing
