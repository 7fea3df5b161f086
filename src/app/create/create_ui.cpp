/*
 * Answers whether the Create panel is in use: a closed panel never counts as typing, and a landing
 * alone counts as busy.
 */
#include "app/create/create_ui.h"

namespace corvelin::app::create {

bool CreateUi::typing() const {
  return panel.open && (library_view::typing_in(prompt_field) || library_view::typing_in(model_field) ||
                        library_view::typing_in(kit_field));
}

std::function<void(const GenerationProposal&)> CreateUi::hook() const { return proposal_hook(proposals); }

bool CreateUi::busy() const { return panel.busy() || panel.landing; }

}  // namespace corvelin::app::create
