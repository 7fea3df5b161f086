/*
 * Gathers the open project's facts into one input struct, lets inspector::read::project_info turn
 * them into titled sections, and lays out each section as an element. The snapshot, the player and
 * the engine host are tested separately, so a project that has only some of them still gets a
 * card, and a field without its source keeps its default.
 */
#include "app/editor/inspector_view/project_info_card.h"

#include <string>
#include <utility>

#include "api/session/project_session.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/widgets/widgets.h"
#include "app/inspector/read/project_info.h"
#include "core/model/project.h"
#include "media/composition/built_composition.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::inspector_view {
namespace {

// What the card reads of the open project, its engine and the viewer's picture.
inspector::read::ProjectInfoInput project_info_of(const Editor& e, const OpenProject& open) {
  inspector::read::ProjectInfoInput in;
  if (const Project* project = open.snapshot.get()) {
    in.name = project->name;
    in.duration = project->duration();
    in.width = project->settings.width;
    in.height = project->settings.height;
    in.rate = project->settings.frameRate;
    in.media = project->media.size();
  }
  // This comes after the snapshot on purpose: once a composition is built, its duration replaces
  // the model's.
  if (open.player && open.player->composition()) {
    in.duration = open.player->composition()->duration;
    in.warnings = open.player->composition()->warnings;
  }
  // The revision was seen under a particular opening, so it counts only if that is the present
  // one; otherwise a revision from another opening would show here.
  if (e.commit_seen && e.commit_seen->first == open.opening) in.revision = e.commit_seen->second;
  if (const EngineHost* host = open.host.get()) {
    in.changes = host->changes_seen();
    // Before the first change there is no last one, and the field stays unset.
    if (const std::optional<Change>& last = host->last_change()) {
      in.last = inspector::read::ProjectInfoInput::Last{last->describe(), last->author};
    }
    in.port = host->port();
    // The lock is read, never taken: its reader stays inside the package's state folder.
    if (const std::shared_ptr<ProjectSession> session = host->shared_session())
      in.lock = read_lock(session->file_url());
    if (const std::optional<Intake>& intake = host->intake()) {
      in.brought_in = inspector::read::ProjectInfoInput::BroughtIn{intake->takes(), intake->playing.size()};
    }
  }
  return in;
}

}  // namespace

std::vector<ui::AnyElement> project_info_card(const Editor& e) {
  std::vector<ui::AnyElement> out;
  const OpenProject* open = e.state.open_project();
  if (!open) return out;
  // Taken by mutable reference so that the labels, values and lines can be moved into the
  // elements; no section is read again after its turn.
  for (inspector::read::InfoSection& part : inspector::read::project_info(project_info_of(e, *open))) {
    ui::Div shown = section(part.title);
    for (auto& [label, value] : part.facts) shown.child(fact(std::move(label), std::move(value)));
    for (std::string& line : part.lines) {
      shown.child(ui::div().text_size(11.5f).text_colour(ui::rgb(0xA1A1A1)).child(ui::text(std::move(line))));
    }
    out.emplace_back(std::move(shown));
  }
  return out;
}

}  // namespace corvelin::app::editor::inspector_view
