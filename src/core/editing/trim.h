#pragma once
// Cutting and re-cutting clips: the blade, trim, roll, slip and slide commands are declared with the
// other operations in edit_operations.h; this is what the blade uses to follow a clip through the cuts made
// earlier in the batch.

#include <optional>
#include <string>
#include <string_view>

#include "core/editing/edit_context.h"
#include "core/editing/edit_error.h"
#include "core/model/project.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin::editing {

// The piece of `clip_id` that a blade at `at` should cut: the clip itself or one of the pieces split
// from it (or from its pieces) earlier in the batch, whichever strictly contains `at`. None when one
// of them starts or ends at `at` (the cut is there already). Fails when neither the clip nor any of
// its pieces exists, or when none of them reaches `at`, naming their spans.
Result<std::optional<std::string>, EditError> piece(std::string_view clip_id, Time at, const Project& project,
                                                    const EditContext& context);

}  // namespace corvelin::editing
