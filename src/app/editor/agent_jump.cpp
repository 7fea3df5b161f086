/*
 * Takes the viewer and timeline to the place a chat link names, and gives the project's direction
 * as text. agent_jump resolves the link to a finite time before it touches anything, so a stale
 * link leaves playback, scroll and flash alone.
 */
#include <cmath>

#include "api/kits/kit_description.h"
#include "app/agent_model/direction.h"
#include "app/agent_model/refs.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "core/files/project_folder.h"
#include "core/time/time.h"

namespace corvelin::app::editor {

void Editor::agent_jump(const agent::refs::Link& link, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open) return;
  timeline::Timeline& tl = open->timeline;
  if (!tl.project || !tl.lanes) return;
  const auto target = agent::refs::resolve(link, *tl.project, *tl.lanes);
  if (!target || !std::isfinite(target->at)) return;
  if (open->player) {
    playback::Transport& transport = open->player->transport();
    transport.pause();
    // On the nearest 48 kHz sample, as every position the viewer seeks to.
    transport.seek(Time::from_seconds(target->at));
  }
  // Without a width there is no visible span to fit the time into. At 480 px and 240 px/s the view
  // spans 2 s, so a jump to 8 s from further left sets from to 6.2.
  if (tl.viewport.width > 0) tl.viewport.from = timeline::bring_into_view(tl.viewport, target->at);
  if (target->clip) tl.flash_clip(*target->clip, cx.app().dispatcher().now());
  cx.notify();
}

// Gives nullopt while the project lacks a snapshot or host, or when no direction is found.
std::optional<std::string> Editor::agent_direction() const {
  const OpenProject* open = state.open_project();
  if (!open || !open->snapshot || !open->host) return std::nullopt;
  const auto folder = project_folder::ProjectFolder::from_project_file(open->host->twin_url());
  const auto direction = ProjectDirection::of(*open->snapshot, folder.folder());
  if (!direction) return std::nullopt;
  return agent::direction::block(*direction);
}

}  // namespace corvelin::app::editor
