#pragma once
// The agents' generation proposals waiting for the Create panel. The engine service hands them over on its
// own threads; the editor's poll takes them on the UI thread.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "api/ops/visuals/generation_proposal.h"

namespace corvelin::app::create {

struct Proposals {
  std::mutex lock;
  std::vector<GenerationProposal> waiting;  // in arrival order
};

// What the engine service calls with each proposal: it appends the proposal under the lock and does nothing
// else on the caller's thread.
std::function<void(const GenerationProposal&)> proposal_hook(std::shared_ptr<Proposals> inbox);

// Everything waiting, oldest first, leaving the inbox empty.
std::vector<GenerationProposal> take_all(Proposals& inbox);

}  // namespace corvelin::app::create
