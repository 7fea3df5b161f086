#pragma once
// The sound tick's decisions, apart from the tasks it starts: on each poll in Sound mode (or with the
// export sheet open) the sound state takes in a new revision, follows the project's kit, and says whether
// a check of the voice files and a measurement of the mix start now. Cheap when nothing changed: the
// fingerprint is taken only for a new revision.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/inspector/sound/sound_state.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::editor::sound_view {

struct TickStarts {
  bool check = false;    // marked running; the caller starts the check task
  bool measure = false;  // marked measuring; the caller starts the measurement task

  friend bool operator==(const TickStarts&, const TickStarts&) = default;
};

// `folder` is the folder of the project file, none when not known (the kit is then not followed).
TickStarts sound_tick_step(inspector::sound::SoundState& state, const Project& project, std::int64_t revision,
                           const std::optional<std::filesystem::path>& folder, inspector::sound::Instant now);

}  // namespace corvelin::app::editor::sound_view
