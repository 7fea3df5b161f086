#pragma once
// The edit operations and the edit command together. New code includes what it uses:
// core/editing/edit_operations.h for the operations, core/commands/edit_command.h for the command.

#include "core/commands/edit_command.h"
#include "core/editing/edit_operations.h"
