#pragma once
// Running edit commands on a copy of a project. An operation that fails may already have changed the
// project it was given, so every caller that keeps, shows or compares the result of a batch (the
// coordinator, journal replay, dry runs, previews) runs it here: the given project is never touched,
// and the copy comes back only when every command succeeded.

#include <cstddef>
#include <span>

#include "core/editing/edit_context.h"
#include "core/editing/edit_dispatcher.h"
#include "core/editing/edit_error.h"
#include "core/model/project.h"
#include "core/result.h"

namespace corvelin {

struct EditCommand;

// What a batch made: the changed copy, and the context with its created identifiers and notes.
struct AppliedEdits {
  Project project;
  EditContext context;
};

// The first command that failed (counted from 0) and why. Whatever it or the commands before it
// changed is gone with the copy.
struct EditFailure {
  std::size_t index = 0;
  EditError error;

  friend bool operator==(const EditFailure&, const EditFailure&) = default;
};

// Applies the commands in order, with one context for all of them, to a copy of `project`; stops at
// the first failure.
Result<AppliedEdits, EditFailure> apply_on_copy(const Project& project, std::span<const EditCommand> commands,
                                                EditContext context);
Result<AppliedEdits, EditFailure> apply_on_copy(const Project& project, std::span<const EditCommand> commands,
                                                EditContext context, const EditDispatcher& apply);

}  // namespace corvelin
