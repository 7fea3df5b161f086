/*
 * Hands proposals from thread to thread through one vector that is read and written only under its
 * lock.
 */
#include "app/create_model/proposals.h"

#include <utility>

namespace corvelin::app::create {

std::function<void(const GenerationProposal&)> proposal_hook(std::shared_ptr<Proposals> inbox) {
  // The hook holds a share of the inbox, which therefore lives as long as the hook.
  return [inbox = std::move(inbox)](const GenerationProposal& proposal) {
    std::lock_guard hold(inbox->lock);
    inbox->waiting.push_back(proposal);
  };
}

std::vector<GenerationProposal> take_all(Proposals& inbox) {
  std::lock_guard hold(inbox.lock);
  return std::exchange(inbox.waiting, {});
}

}  // namespace corvelin::app::create
