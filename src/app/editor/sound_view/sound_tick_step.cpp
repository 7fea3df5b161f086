#include "app/editor/sound_view/sound_tick.h"

#include <string>

namespace corvelin::app::editor::sound_view {

TickStarts sound_tick_step(inspector::sound::SoundState& state, const Project& project, std::int64_t revision,
                           const std::optional<std::filesystem::path>& folder, inspector::sound::Instant now) {
  const bool new_revision = state.last_snapshot != revision;
  state.saw_snapshot(project, revision, now);
  // The kit text lives in the project, so only a new revision can change what the kit gives.
  if (new_revision && folder) state.follow_kit(project, std::to_string(revision), *folder);
  TickStarts starts;
  if (state.check_due(now)) {
    state.start_check(now);
    starts.check = true;
  }
  if (state.measurement_due(now)) {
    state.start_measuring();
    starts.measure = true;
  }
  return starts;
}

}  // namespace corvelin::app::editor::sound_view
