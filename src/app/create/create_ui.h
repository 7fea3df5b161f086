#pragma once
// The Create panel (the timeline's generation panel) and the agents' proposals waiting for it; the page
// capture sheet's state comes with it. Until generation is part of the application, the panel stays idle and opening it on a proposal
// only keeps the proposal.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_capture/page_capture_ui.h"
#include "core/time/time.h"

namespace corvelin::app::create {

// An agent's proposal to generate a picture or a clip, queued by the engine's API for the editor.
struct GenerationProposal {
  std::string id;

  friend bool operator==(const GenerationProposal&, const GenerationProposal&) = default;
};

// Filled by the API's threads, emptied by the editor's poll.
struct Proposals {
  std::mutex lock;
  std::vector<GenerationProposal> waiting;  // oldest first
};

enum class CreateState { idle, quoting, quoted, generating, finished, failed };

// The panel opened in its B-roll mode over transcript words: the prompt and the stretch of the timeline.
struct BrollAsk {
  std::string prompt;
  Time start;
  Time length;

  friend bool operator==(const BrollAsk&, const BrollAsk&) = default;
};

struct CreateUi {
  CreateState state = CreateState::idle;
  std::optional<BrollAsk> broll;  // what the panel was last opened on for B-roll
  bool placing = false;                        // takes that a generation brought back are being placed
  std::optional<GenerationProposal> proposal;  // the one the panel is open on
  std::shared_ptr<Proposals> proposals = std::make_shared<Proposals>();
};

// The panel is busy with a generation of its own: a proposal has to wait.
bool busy(const CreateUi& create);
// Opens the panel on the proposal.
void open_for_proposal(CreateUi& create, GenerationProposal proposal);

// A prompt of at most 400 characters: a longer text is cut back at its last space within them, or after
// the 400th character when it has none there.
std::string clipped(std::string_view text);

}  // namespace corvelin::app::create
