#pragma once
// The section-card commands, addSectionCards and fitSectionCards.

#include "core/commands/command_args.h"
#include "core/editing/edit_context.h"
#include "core/editing/editing.h"
#include "core/model/project.h"

namespace corvelin::editing {

EditResult add_section_cards(Project& project, const AddSectionCardsArgs& args, EditContext& context);
EditResult fit_section_cards(Project& project, const FitSectionCardsArgs& args, EditContext& context);

}  // namespace corvelin::editing
