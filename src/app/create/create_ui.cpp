#include "app/create/create_ui.h"

#include <utility>

namespace corvelin::app::create {

bool busy(const CreateUi& create) {
  return create.placing || create.state == CreateState::quoting || create.state == CreateState::quoted ||
         create.state == CreateState::generating;
}

void open_for_proposal(CreateUi& create, GenerationProposal proposal) { create.proposal = std::move(proposal); }

}  // namespace corvelin::app::create
