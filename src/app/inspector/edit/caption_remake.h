#pragma once
// Making the captions again with another number of words per caption: at once from the words the caption
// clips already carry when they all carry some, else through the engine's captions operation in the
// background; either way the new clips land as the one batch "Captions Change".

#include <cstdint>
#include <vector>

#include "api/ops/timeline/captions_ops.h"
#include "core/commands/edit_batch.h"
#include "core/commands/edit_command.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::edit {

// The insertClip commands of the captions regrouped from their own words, on the first caption's track;
// nothing when there are no captions or one of them has lost its words.
std::vector<EditCommand> regrouped(const Project& project, std::uint64_t words);

// The captions operation's request in the project's caption style, without applying; a style that sets
// a line height lays captions out in two lines, so it takes twice the words.
CaptionsRequest remake_request(const Project& project, std::uint64_t words);

// "Captions Change": the old caption clips removed, the new ones inserted with the project's caption size
// and position, and the caption settings recorded in the project's metadata. Commands other than
// insertClip go in as they are.
EditBatch remake_batch(const Project& project, std::vector<EditCommand> commands, std::uint64_t words);

}  // namespace corvelin::app::inspector::edit
