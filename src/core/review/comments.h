#pragma once
// Comments: notes the person pins to moments of the edit, for instance to tell an agent what to change
// there. A comment is a timeline marker of the kind comment, added by an ordinary edit batch, so it
// goes through the coordinator like any other edit (undo, journal, observers).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/edit_batch.h"
#include "core/model/marker.h"
#include "core/time/time.h"

namespace corvelin {

struct Project;

// Copies of the project's comment markers ordered by time; comments at one time keep their project order.
std::vector<Marker> comments(const Project& project);

namespace comment_edits {

// The batch "Add comment" (by "user") adding one comment marker named by the text trimmed of white
// space, at `time` (0 when negative), with the given id or a fresh "mk" one; none when the trimmed text
// is empty. Changes nothing by itself.
std::optional<EditBatch> add(std::string_view text, Time time, std::optional<std::string> id = std::nullopt);

}  // namespace comment_edits

}  // namespace corvelin
