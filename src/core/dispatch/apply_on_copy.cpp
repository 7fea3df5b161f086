/*
 * Runs a batch of edit commands on a private copy of the project, through editing::apply or a
 * given dispatcher.
 */
#include "core/dispatch/apply_on_copy.h"

#include "core/dispatch/dispatch.h"

namespace corvelin {

Result<AppliedEdits, EditFailure> apply_on_copy(const Project& project, std::span<const EditCommand> commands,
                                                EditContext context) {
  AppliedEdits applied{project, std::move(context)};
  // Each command sees what the earlier ones changed. If the second of three fails, the index is 1
  // and the third never runs; an empty batch returns the plain copy.
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (auto r = editing::apply(commands[i], applied.project, applied.context); !r)
      return unexpected(EditFailure{i, std::move(r).error()});
  }
  return applied;
}

Result<AppliedEdits, EditFailure> apply_on_copy(const Project& project, std::span<const EditCommand> commands,
                                                EditContext context, const EditDispatcher& apply) {
  AppliedEdits applied{project, std::move(context)};
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (auto r = apply(commands[i], applied.project, applied.context); !r)
      return unexpected(EditFailure{i, std::move(r).error()});
  }
  return applied;
}

}  // namespace corvelin
