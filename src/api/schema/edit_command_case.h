#pragma once
// The API's name for one of the core's edit commands.

#include "api/schema/command_case.h"
#include "core/commands/edit_command.h"

namespace corvelin {

// The case whose name is the command's JSON name.
CommandCase command_case(const EditCommand& command);

}  // namespace corvelin
