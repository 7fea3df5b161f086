#pragma once
// How a caller that replays or previews commands is handed the edit operations: a function with the
// shape of `editing::apply`. Production code passes `editing::apply` itself; tests pass a small set of
// stand-in operations, so code that only sequences commands is tested without the whole editor.

#include <functional>

#include "core/editing/edit_context.h"
#include "core/editing/edit_error.h"
#include "core/model/project.h"
#include "core/result.h"

namespace corvelin {

struct EditCommand;

// Carries out one command on the project in place, drawing identifiers and notes from the context.
// A failure may leave the project half-changed: run it on a copy (apply_on_copy.h).
using EditDispatcher = std::function<Result<void, EditError>(const EditCommand&, Project&, EditContext&)>;

}  // namespace corvelin
