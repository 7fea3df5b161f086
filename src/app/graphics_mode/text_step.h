#pragma once
// The edit of words typed into a graphic's field on the canvas, built as the inspector builds it.

#include <optional>
#include <string>
#include <string_view>

#include "app/graphics_mode/text_target.h"
#include "core/commands/edit_batch.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::graphics_mode {

// None when nothing was typed or the words are the old ones but for spaces at either end; else the batch
// (by the user, no expected revision yet) or the sentence that refuses the words. The words go in as typed.
std::optional<Result<EditBatch, std::string>> text_step(const Project& project, std::string_view clip,
                                                        const TextTarget& target, std::string_view before,
                                                        const std::optional<std::string>& after);

}  // namespace corvelin::app::graphics_mode
