#pragma once
// The insertTemplate command: a timeline template's clips, filled, placed as one linked group on the tracks
// they name, and its transitions added between them.

#include <optional>
#include <string>
#include <string_view>

#include "core/commands/command_args.h"
#include "core/editing/edit_context.h"
#include "core/editing/edit_operations.h"
#include "core/model/media_item.h"
#include "core/model/project.h"

namespace corvelin::editing {

EditResult insert_template(Project& project, const InsertTemplateArgs& args, EditContext& context);

// The media a template clip shows: the project's item at exactly this path, else the template's own item
// added under this path (under a new "med" id when its id is empty or taken).
Result<std::string, EditError> media_id_for(const std::string& path, const std::optional<MediaItem>& media,
                                            Project& project, std::string_view template_id, EditContext& context);

}  // namespace corvelin::editing
