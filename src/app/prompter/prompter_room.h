#pragma once
// The application's side of one running teleprompter helper: the link to it, what it last reported, and the
// window it announced that the poll still has to keep out of recordings. Until the room is part of the
// application no helper runs: the room is never running, its poll drains nothing and what it is sent is
// dropped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/prompter/prompter_messages.h"
#include "record/prompter/prompter_link.h"

namespace corvelin::app::prompter {

// The script the prompter shows: its id and the text of each chapter.
struct PrompterScript {
  std::string id;
  std::vector<std::string> chapters;

  friend bool operator==(const PrompterScript&, const PrompterScript&) = default;
};

class PrompterRoom {
 public:
  // A helper runs (its link is up).
  bool running() const;
  // The link's events since the last call, in arrival order; none while no helper runs.
  std::vector<corvelin::prompter::LinkEvent> poll();
  // Ends the helper, if any.
  void stop();
  // Writes one message to the helper; dropped while none runs.
  void send(const corvelin::prompter::ToPrompter& message);
  // The script the helper shows (none: empties it); sent only when it changed.
  void set_script(const std::optional<PrompterScript>& script);
  // The link's sender, shared with whoever moves the prompter from another thread; none while no helper runs.
  std::optional<corvelin::prompter::LinkSender> sender() const;

  std::optional<corvelin::prompter::PrompterState> state;  // the helper's last report
  std::optional<std::int64_t> pending_keep_out;             // the announced window still to keep out
  std::optional<std::uint32_t> helper_pid;
};

}  // namespace corvelin::app::prompter
