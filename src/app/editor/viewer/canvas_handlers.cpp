// Pressing, dragging and releasing on the picture. A press selects the topmost thing under the pointer
// and starts its drag; moves follow it live through the preview store without touching the project; the
// release commits one step, so one drag is one undo step. While a driver script runs, only the events it
// dispatches itself count.
//
// The layout's panes (the screen, camera and visual) are found after the clips drawn over them; a press
// on a corner of the selected pane resizes it.

#include <map>

#include <fmt/format.h>
#include <string>
#include <utility>

#include "app/canvas_view/canvas_item.h"
#include "app/canvas_view/drag.h"
#include "app/canvas_view/source_drag.h"
#include "app/canvas_view/source_item.h"
#include "app/drive/guards.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/inspector/edit_blocks.h"
#include "app/inspector/live/previews.h"
#include "core/commands/edit_batch.h"
#include "core/coordinator/project_coordinator.h"
#include "core/model/project.h"
#include "media/render/scene/live_overrides.h"
#include "ui/core/app.h"
#include "ui/input/platform_input.h"

namespace corvelin::app::editor {
namespace {

// Press, move and release all ask this before touching any state, so the real pointer can't
// disturb a drag the script has under way.
bool refused(const Editor& e) { return e.driving && !drive::dispatching(); }

Instant now_of(ui::Context<Editor>& cx) { return cx.app().dispatcher().now(); }

// The preview goes at once when nothing was committed; else it stays until the committed revision's
// picture shows, so the clip never jumps back for a frame.
void settle_preview(Editor& e, std::int64_t revision_before) {
  OpenProject* open = e.state.open_project();
  if (!open || !open->host || !open->live) return;
  const std::int64_t now = open->host->snapshot().revision;
  // The caller must read revision_before ahead of its edit. With 7 before and 7 now, nothing was
  // committed and the live values are dropped; with 8 now, they stay and 8 is noted as the
  // revision to wait for.
  if (now == revision_before) {
    open->live->set({});
    open->redraw_picture = true;
    open->clear_preview_at.reset();
  } else {
    open->clear_preview_at = now;
  }
}

// The selected pane's corner under the press, when the timeline's current clip is a movable pane.
std::optional<std::pair<std::size_t, canvas_view::Corner>> corner_pressed(
    const OpenProject& open, const std::vector<canvas_view::SourceItem>& panes, const Rect& stage, Point at) {
  const timeline::Timeline& timeline = open.timeline;
  if (!timeline.primary || !timeline.selection.contains(*timeline.primary)) return std::nullopt;
  for (std::size_t i = 0; i < panes.size(); ++i) {
    // Panes without a place can't be resized, so they are passed over. The first placed pane of
    // the current clip settles the answer: a press that misses its corners ends the search.
    if (panes[i].clip != *timeline.primary || !panes[i].place) continue;
    if (const auto corner = canvas_view::corner_at(canvas_view::on_stage(panes[i].rect, stage), at)) {
      return std::make_pair(i, *corner);
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// What a pane snaps to: the panes of other clips, then every picture.
std::vector<Rect> pane_neighbours(const std::vector<canvas_view::SourceItem>& panes, std::size_t index,
                                  const std::vector<canvas_view::CanvasItem>& items, const Rect& stage) {
  std::vector<Rect> others;
  for (const canvas_view::SourceItem& pane : panes) {
    // Compared by clip and not by index, so a clip's pane never snaps to another pane of the same
    // clip.
    if (pane.clip != panes[index].clip) others.push_back(canvas_view::on_stage(pane.rect, stage));
  }
  for (const canvas_view::CanvasItem& item : items) others.push_back(canvas_view::on_stage(item.hit, stage));
  return others;
}

}  // namespace

std::optional<canvas_view::SourceItem> Editor::canvas_source_selected() const {
  const OpenProject* open = state.open_project();
  if (!open || !open->player || !open->snapshot || !open->timeline.primary) return std::nullopt;
  const Time at = player::Player::current_time(open->player->transport());
  // The panes are worked out afresh at the playhead, so a selected clip that has no pane at that
  // time gives nothing.
  for (canvas_view::SourceItem& pane : canvas_view::source_items(*open->snapshot, *open->player->composition(), at)) {
    if (pane.clip == *open->timeline.primary) return std::move(pane);
  }
  return std::nullopt;
}

std::vector<std::string> Editor::canvas_describe() const {
  std::vector<std::string> out;
  const OpenProject* open = state.open_project();
  if (!open || !open->player || !open->snapshot) return out;
  const Time at = player::Player::current_time(open->player->transport());
  for (const canvas_view::SourceItem& pane :
       canvas_view::source_items(*open->snapshot, *open->player->composition(), at)) {
    // A pane without a place stays "fixed"; otherwise the kind is the alternative its place holds.
    // A region covering the right half of the picture ends in "@0.500,0.000,0.500,1.000:region".
    const char* kind = "fixed";
    if (pane.place) {
      const auto& value = pane.place->value;
      kind = std::holds_alternative<canvas_view::SourcePlace::Region>(value)    ? "region"
             : std::holds_alternative<canvas_view::SourcePlace::Default>(value) ? "default"
                                                                                : "scene";
    }
    out.push_back(fmt::format("{}@{:.3f},{:.3f},{:.3f},{:.3f}:{}", pane.name, pane.rect.x, pane.rect.y, pane.rect.width,
                              pane.rect.height, kind));
  }
  return out;
}

void Editor::canvas_press(double x, double y, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (refused(*this) || !canvas.stage || !open || !open->player || !open->snapshot) return;
  const Rect stage = *canvas.stage;
  // Written as negations so that a NaN size is turned away too; both sizes are divisors below.
  if (!(stage.width > 0) || !(stage.height > 0)) return;
  const Time at = player::Player::current_time(open->player->transport());
  const render::BuiltComposition& composition = *open->player->composition();
  const std::vector<canvas_view::CanvasItem> found = canvas_view::items(*open->snapshot, composition, at);
  const std::vector<canvas_view::SourceItem> panes = canvas_view::source_items(*open->snapshot, composition, at);
  // Whatever an earlier gesture left behind is dropped here, and told starts over so that this
  // drag can give its own note. The picture drag is reset further down, on each path.
  canvas.source_drag.reset();
  canvas.light.reset();
  canvas.told = false;
  const Point press{x, y};

  const auto start_pane = [&](std::size_t index, std::optional<canvas_view::Corner> corner) {
    canvas.source_drag =
        canvas_view::start_source_drag(panes[index], corner, pane_neighbours(panes, index, found, stage), stage, press);
    // The light copy is made once per drag and every preview of the drag starts from it. The
    // picture drag is cleared because a press starts one kind of drag at most.
    canvas.light = std::make_shared<const Project>(inspector::live::light(*open->snapshot));
    canvas.drag.reset();
  };
  // Corners come before the pictures, so the selected pane can still be resized where a clip lies
  // over its corner.
  if (const auto corner = corner_pressed(*open, panes, stage, press)) {
    start_pane(corner->first, corner->second);
    cx.notify();
    return;
  }

  // Corners are tested in stage points, pictures and panes in fractions of the stage: with the
  // stage at x 100 and 800 wide, a press at x 300 gives u = 0.25.
  const double u = (x - stage.x) / stage.width, v = (y - stage.y) / stage.height;
  canvas.drag.reset();
  if (const canvas_view::CanvasItem* picture = canvas_view::hit(found, u, v)) {
    open->timeline.select_from_canvas(picture->clip_id);
    // The hit is a pointer into found, so subtracting the start of the vector gives the index
    // start_drag needs.
    canvas.drag = canvas_view::start_drag(found, static_cast<std::size_t>(picture - found.data()), stage, press);
  }
  if (!canvas.drag) {
    // Where panes overlap, the first in the order of source_items takes the press.
    for (std::size_t i = 0; i < panes.size(); ++i) {
      if (!canvas_view::covers(panes[i].rect, u, v)) continue;
      open->timeline.select_from_canvas(panes[i].clip);
      start_pane(i, std::nullopt);
      break;
    }
  }
  if (!canvas.drag && !canvas.source_drag) open->timeline.clear_selection();
  cx.notify();
}

void Editor::canvas_mouse_move(const ui::MouseMoveEvent& event, ui::Context<Editor>& cx) {
  if (refused(*this)) return;
  // A move without the left button means the release was missed, so the drag ends now. Plain
  // hovering comes this way too and does nothing, as canvas_release returns when no drag is held.
  if (event.pressed_button != ui::MouseButton::left) {
    canvas_release(cx);
    return;
  }
  OpenProject* open = state.open_project();
  if (!open) return;
  if (canvas.source_drag) {
    canvas_view::SourceDrag& drag = *canvas.source_drag;
    const bool changed = canvas_view::pointer(drag, event.modifiers.secondary(), event.position.x, event.position.y);
    if (drag.moved && !canvas.told) {
      // A pane that can't be placed gives its reason, any other its hint if it has one. told is
      // set only once something was said, so a hint that turns up later in the drag still shows,
      // and just once.
      const std::optional<std::string> note = drag.start_place ? drag.hint : std::optional(drag.start_place.error());
      if (note) {
        canvas.told = true;
        open->timeline.say(*note, now_of(cx));
      }
    }
    if (changed && canvas.light && open->live) {
      // When no preview can be made for this position, the last one stays on the picture.
      if (std::optional<Project> preview = canvas_view::previewed(drag, *canvas.light)) {
        open->live->set_look_scene(*preview, open->player ? open->player->composition()->scene->format : std::nullopt);
        open->redraw_picture = true;
      }
    }
    cx.notify();
    return;
  }
  if (!canvas.drag) return;
  canvas_view::Drag& drag = *canvas.drag;
  const bool changed = canvas_view::pointer(drag, event.modifiers.secondary(), event.position.x, event.position.y);
  if (drag.moved && drag.fixed && !canvas.told) {
    canvas.told = true;
    open->timeline.say(*drag.fixed, now_of(cx));
  }
  if (changed && open->live) {
    // The clip may have gone from the snapshot since the press; the preview is then made without
    // picture settings, as for a clip that has none.
    const Clip* clip = open->snapshot ? open->snapshot->clip(drag.clip_id) : nullptr;
    std::map<std::string, VideoProperties> videos;
    videos.emplace(drag.clip_id, canvas_view::preview(drag, clip ? clip->video : std::nullopt));
    open->live->set(std::move(videos));
    open->redraw_picture = true;
  }
  cx.notify();
}

void Editor::canvas_release(ui::Context<Editor>& cx) {
  if (refused(*this)) return;
  if (canvas.source_drag) {
    // The drag is taken out of the canvas before the edit is applied, so a second release, or a
    // move without the button, finds nothing left to commit.
    const canvas_view::SourceDrag drag = std::move(*canvas.source_drag);
    canvas.source_drag.reset();
    canvas.light.reset();
    OpenProject* open = state.open_project();
    if (!open || !open->host) return;
    const std::int64_t before = open->host->snapshot().revision;
    // A press that never moved, or a pane without a place, skips the edit; the revision is then
    // unchanged and settle_preview removes the preview.
    if (auto made = canvas_view::step(drag); made && drag.moved && drag.start_place) {
      EditBatch batch = EditBatch::create(std::move(made->first), std::move(made->second));
      apply_edit(std::move(batch), cx);
      // Applying the edit can close the project, which would leave `open` dangling, so it is not
      // used after this point; settle_preview looks the project up again.
      if (!state.open_project()) return;  // closed meanwhile
    }
    settle_preview(*this, before);
    cx.notify();
    return;
  }
  if (!canvas.drag) return;
  const canvas_view::Drag drag = std::move(*canvas.drag);
  canvas.drag.reset();
  OpenProject* open = state.open_project();
  if (!open || !open->host) return;
  if (!drag.moved || drag.fixed) {
    cx.notify();
    return;
  }
  const std::int64_t before = open->host->snapshot().revision;
  // The step is made from the host's current project, not from the snapshot the views draw.
  const ProjectSnapshot snapshot = open->host->snapshot();
  // A drag dropped where it started commits nothing, whether or not the clip has picture settings yet.
  if (snapshot.project && !(drag.position == drag.start_position)) {
    // The inspector's move skips clips that are gone; a drag of one that went meanwhile says so.
    auto changed = snapshot.project->clip(drag.clip_id)
                       ? inspector::edit::moved(*snapshot.project, {drag.clip_id}, drag.position.x, drag.position.y)
                       : Result<inspector::Change, std::string>(
                             unexpected(std::string("That clip isn't in the project any more.")));
    // A refused move leaves the revision as it was, so settle_preview below puts the clip back
    // where it started while the message says why.
    if (!changed) {
      open->timeline.say(std::move(changed.error()), now_of(cx));
    } else if (auto* apply = std::get_if<inspector::Change::Apply>(&changed->value)) {
      apply_edit(inspector::edit::step(std::move(apply->edit)), cx);
      if (!state.open_project()) return;  // closed meanwhile
    }
  }
  // Reached after a commit, a refusal and a drop on the starting place alike; comparing revisions
  // tells them apart.
  settle_preview(*this, before);
  cx.notify();
}

}  // namespace corvelin::app::editor
