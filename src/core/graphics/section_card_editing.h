#pragma once
// The section-card commands, addSectionCards and fitSectionCards, and the two steps they are built from.

#include <optional>
#include <string>

#include "core/commands/command_args.h"
#include "core/commands/section_card_sound.h"
#include "core/editing/edit_context.h"
#include "core/editing/edit_dispatcher.h"
#include "core/editing/edit_operations.h"
#include "core/model/project.h"

namespace corvelin::editing {

EditResult add_section_cards(Project& project, const AddSectionCardsArgs& args, EditContext& context);
// Each card's refit runs through `apply` (the dispatcher), with the same context.
EditResult fit_section_cards(Project& project, const FitSectionCardsArgs& args, EditContext& context,
                             const EditDispatcher& apply);

// Lays one card sound at `start` on a sound-effects track with room.
EditResult place_card_sound(Project& project, const SectionCardSound& sound, Time start,
                            const std::optional<std::string>& link_group, EditContext& context);
// Drops the transitions of unlocked tracks between two clips that meet exactly at `at`, with a note each.
void remove_transitions(Time at, Project& project, EditContext& context);

}  // namespace corvelin::editing
