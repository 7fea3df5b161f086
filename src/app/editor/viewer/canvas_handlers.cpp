// Pressing, dragging and releasing on the picture. A press selects the topmost thing under the pointer
// and starts its drag; moves follow it live through the preview store without touching the project; the
// release commits one step, so one drag is one undo step. While a driver script runs, only the events it
// dispatches itself count.
//
// The layout's source panes (the screen, camera and visual regions) are not on the canvas yet, so a press
// finds clips only.

#include <map>
#include <string>
#include <utility>

#include "app/canvas_view/canvas_item.h"
#include "app/canvas_view/drag.h"
#include "app/canvas_view/move_edit.h"
#include "app/drive/guards.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "core/commands/edit_batch.h"
#include "core/coordinator/project_coordinator.h"
#include "core/model/project.h"
#include "media/render/scene/live_overrides.h"
#include "ui/core/app.h"
#include "ui/input/platform_input.h"

namespace corvelin::app::editor {
namespace {

bool refused(const Editor& e) { return e.driving && !drive::dispatching(); }

Instant now_of(ui::Context<Editor>& cx) { return cx.app().dispatcher().now(); }

// The preview goes at once when nothing was committed; else it stays until the committed revision's
// picture shows, so the clip never jumps back for a frame.
void settle_preview(Editor& e, std::int64_t revision_before) {
  OpenProject* open = e.state.open_project();
  if (!open || !open->host || !open->live) return;
  const std::int64_t now = open->host->snapshot().revision;
  if (now == revision_before) {
    open->live->set({});
    open->redraw_picture = true;
    open->clear_preview_at.reset();
  } else {
    open->clear_preview_at = now;
  }
}

}  // namespace

void Editor::canvas_press(double x, double y, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (refused(*this) || !canvas.stage || !open || !open->player || !open->snapshot) return;
  const Rect stage = *canvas.stage;
  if (!(stage.width > 0) || !(stage.height > 0)) return;
  const Time at = player::Player::current_time(open->player->transport());
  const std::vector<canvas_view::CanvasItem> found = canvas_view::items(*open->snapshot, *open->player->composition(), at);
  canvas.told = false;

  const double u = (x - stage.x) / stage.width, v = (y - stage.y) / stage.height;
  canvas.drag.reset();
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Rect& hit = found[i].hit;
    if (u >= hit.x && u <= hit.x + hit.width && v >= hit.y && v <= hit.y + hit.height) {
      open->timeline.select_from_canvas(found[i].clip_id);
      canvas.drag = canvas_view::start_drag(found, i, stage, Point{x, y});
      break;
    }
  }
  if (!canvas.drag) open->timeline.clear_selection();
  cx.notify();
}

void Editor::canvas_mouse_move(const ui::MouseMoveEvent& event, ui::Context<Editor>& cx) {
  if (refused(*this)) return;
  if (event.pressed_button != ui::MouseButton::left) {
    canvas_release(cx);
    return;
  }
  OpenProject* open = state.open_project();
  if (!canvas.drag || !open) return;
  canvas_view::Drag& drag = *canvas.drag;
  const bool changed = canvas_view::pointer(drag, event.modifiers.secondary(), event.position.x, event.position.y);
  if (drag.moved && drag.fixed && !canvas.told) {
    canvas.told = true;
    open->timeline.say(*drag.fixed, now_of(cx));
  }
  if (changed && open->live) {
    const Clip* clip = open->snapshot ? open->snapshot->clip(drag.clip_id) : nullptr;
    std::map<std::string, VideoProperties> videos;
    videos.emplace(drag.clip_id, canvas_view::preview(drag, clip ? clip->video : std::nullopt));
    open->live->set(std::move(videos));
    open->redraw_picture = true;
  }
  cx.notify();
}

void Editor::canvas_release(ui::Context<Editor>& cx) {
  if (refused(*this) || !canvas.drag) return;
  const canvas_view::Drag drag = std::move(*canvas.drag);
  canvas.drag.reset();
  OpenProject* open = state.open_project();
  if (!open || !open->host) return;
  if (!drag.moved || drag.fixed) {
    cx.notify();
    return;
  }
  const std::int64_t before = open->host->snapshot().revision;
  const ProjectSnapshot snapshot = open->host->snapshot();
  if (snapshot.project) {
    auto command = canvas_view::moved(*snapshot.project, drag.clip_id, drag.position);
    if (!command) {
      open->timeline.say(std::move(command.error()), now_of(cx));
    } else if (*command) {
      std::vector<EditCommand> commands;
      commands.push_back(std::move(**command));
      apply_edit(EditBatch::create(std::string(canvas_view::kMoveStep), std::move(commands)), cx);
      if (!state.open_project()) return;  // closed meanwhile
    }
  }
  settle_preview(*this, before);
  cx.notify();
}

}  // namespace corvelin::app::editor
