// The inspector's panel by the Editing room's mode.

#include <memory>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/inspector/panels/inspector.h"

namespace corvelin::app::editor {

// Returns null when no project is open or the open one has no snapshot yet. Otherwise the mode
// picks the panel, built from the snapshot and the timeline's revision and selection.
std::shared_ptr<const inspector::Panel> Editor::inspector_read() {
  OpenProject* open = state.open_project();
  if (!open || !open->snapshot) return nullptr;
  const Project& project = *open->snapshot;
  inspector::Inspector& inspector = open->inspector;
  const timeline::Timeline& timeline = open->timeline;
  const auto revision = static_cast<std::uint64_t>(timeline.revision);
  switch (mode) {
    case Mode::sound: return inspector.sound_panel(project, revision, timeline.selection, timeline.primary);
    case Mode::colour:
      // Colour is the one panel that also takes the playhead's time in seconds.
      return inspector.colour_panel(project, revision, timeline.selection, timeline.primary,
                                    open->playhead_cell->seconds());
    // These two leave the switch because they share the preparation below, which sound and colour
    // return without.
    case Mode::edit:
    case Mode::graphics: break;
  }
  // The picture cards ask which camera takes have their person matte made.
  inspector.mattes = background_work.mattes;
  // Must run before either panel is asked for; without a host the kit step is skipped.
  if (open->host) inspector.follow_kit(project, open->host->twin_url().parent_path());
  if (mode == Mode::graphics) return inspector.graphics_panel(project, revision, timeline.selection, timeline.primary);
  return inspector.panel(project, revision, timeline.selection, timeline.primary);
}

}  // namespace corvelin::app::editor
