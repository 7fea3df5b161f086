#pragma once
// Bringing a project's media list in line with a scan of its folder: new files become media items,
// changed files patch their items, and a file that became shorter than the clips playing it keeps its
// old item until those clips are trimmed, so a re-export never cuts the timeline short.

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/commands/edit_command.h"
#include "core/editing/edit_error.h"
#include "core/files/project_folder.h"
#include "core/model/media_item.h"

namespace corvelin {
struct Project;
}

namespace corvelin::project_session {

struct RefreshCommands {
  std::vector<EditCommand> commands;   // addMedia and updateMedia, in scan order
  std::vector<std::string> added;      // ids of the items added
  std::vector<std::string> held_back;  // stored paths of the scanned items whose change waits
};

// The commands that take `current` to what the scan found. `before` is the project the scan ran against:
// a scanned id it knows is an update, any other id a new file (skipped when its path is already in
// `current` under another id).
RefreshCommands refresh_commands_holding_back(std::span<const MediaItem> scanned, const Project& before,
                                              const Project& current, const project_folder::ProjectFolder& folder);

// A commit that a concurrent edit made stale is tried again against the new project, this many times in all.
constexpr int refresh_attempts = 20;

// Runs `attempt` (answering a Result whose error is an EditError) until it succeeds, fails for another
// reason than a stale revision, or has been made refresh_attempts times; answers the last outcome.
template <class Attempt>
auto retrying_stale(Attempt attempt) -> decltype(attempt()) {
  for (int made = 1;; ++made) {
    auto outcome = attempt();
    if (outcome || !std::holds_alternative<EditError::Changed>(outcome.error().value) || made >= refresh_attempts) {
      return outcome;
    }
  }
}

// Whether the item is camera footage with a picture: what a project may take its frame rate from.
bool is_camera_video(const MediaItem& item);

// The line written to standard error for a held-back file.
std::string held_back_line(std::string_view path);

}  // namespace corvelin::project_session
