// Typing into a graphic's field on the picture. A double click in Graphics mode finds the graphic under
// the pointer; with its field boxes measured for its current key it opens a one-line box over the field
// under the pointer, else it waits for the measurement (the tick opens the box then, at the spot first
// clicked). Enter or the box losing focus commits the words as the inspector's edit of that field, based
// on the revision the box was opened at, so an edit made meanwhile by someone else (an agent) is refused
// rather than overwritten; Escape leaves the words as they were.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/canvas_view/canvas_item.h"
#include "app/drive/guards.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/graphics_mode/field_text.h"
#include "app/graphics_mode/measure_key.h"
#include "app/graphics_mode/text_step.h"
#include "app/graphics_mode_view/canvas_text.h"
#include "core/commands/edit_batch.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

// The canvas items at the picture's time; none without a player or a picture.
std::optional<std::vector<canvas_view::CanvasItem>> items_now(const OpenProject& open) {
  if (!open.player || !open.snapshot) return std::nullopt;
  const auto& composition = open.player->composition();
  if (!composition) return std::nullopt;
  return canvas_view::items(*open.snapshot, *composition, player::Player::current_time(open.player->transport()));
}

double at_least_one(double size) { return size >= 1 ? size : 1; }  // NaN too

}  // namespace

bool Editor::canvas_text_double_click(double x, double y, ui::Window* window, ui::Context<Editor>& cx) {
  if (mode != Mode::graphics || (driving && !drive::dispatching())) return false;
  OpenProject* open = state.open_project();
  if (marks->find("canvas-stage") == marks->end() || !canvas.stage || !open || !open->player || !open->snapshot)
    return false;
  const Rect stage = *canvas.stage;
  if (!(stage.width > 0) || !(stage.height > 0)) return false;
  const auto found = items_now(*open);
  if (!found) return false;
  const double u = (x - stage.x) / stage.width, v = (y - stage.y) / stage.height;
  const canvas_view::CanvasItem* item = canvas_view::hit(*found, u, v);
  if (!item) return false;
  const std::string clip = item->clip_id;
  const std::optional<std::string> key = graphics_mode::measure_key(*open->snapshot, clip);
  if (!key) return false;
  if (const Track* track = open->snapshot->track_containing_clip(clip); track && track->locked) return false;
  canvas.drag.reset();

  const auto measured = graphics.boxes.find(clip);
  if (measured != graphics.boxes.end() && measured->second.key == *key) {
    if (const auto* error = std::get_if<std::string>(&measured->second.result)) {
      open->timeline.say(graphics_mode_view::cant_type_here(*error), cx.app().dispatcher().now());
      cx.notify();
      return false;  // the click also selects the graphic, as a press
    }
    return open_canvas_text_at(clip, u, v, window, cx);
  }
  graphics.pending = canvas::GraphicsUi::Pending{clip, u, v};
  cx.notify();
  return true;
}

bool Editor::open_canvas_text_at(const std::string& clip, double u, double v, ui::Window* window,
                                 ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->player || !open->snapshot) return false;
  const auto found = items_now(*open);
  if (!found) return false;
  const auto item =
      std::find_if(found->begin(), found->end(), [&](const canvas_view::CanvasItem& i) { return i.clip_id == clip; });
  if (item == found->end()) return false;
  const auto measured = graphics.boxes.find(clip);
  if (measured == graphics.boxes.end()) return false;
  const auto* boxes = std::get_if<graphics_mode::TemplateBoxes>(&measured->second.result);
  if (!boxes) return false;
  const std::optional<graphics_mode::FieldBox> box = boxes->hit(item->hit, u, v);
  if (!box) return false;
  std::optional<graphics_mode::FieldText> field = graphics_mode::field_text(*open->snapshot, clip, box->target);
  if (!field) return false;

  open->timeline.select_from_canvas(clip);
  // A box still open goes without an edit of its own.
  graphics.text.reset();
  ui::Entity<ui::TextInput> input =
      cx.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) { return ui::TextInput(field->text); });
  (void)input.update([limit = field->limit](ui::TextInput& view, ui::Context<ui::TextInput>&) {
    // Characters as the reader sees them: a letter with its accents counts once.
    view.set_validator([limit](std::string_view value) { return grapheme_boundaries(value).size() - 1 <= limit; });
  });
  const auto commit_on = [](Editor& e, ui::Context<Editor>& c) { e.finish_canvas_text(true, e.window.get(), c); };
  std::vector<ui::Subscription> events;
  events.push_back(cx.subscribe<ui::text_input::PressEnter>(
      input, [commit_on](Editor& e, const ui::text_input::PressEnter&, ui::Context<Editor>& c) { commit_on(e, c); }));
  events.push_back(cx.subscribe<ui::text_input::Blur>(
      input, [commit_on](Editor& e, const ui::text_input::Blur&, ui::Context<Editor>& c) { commit_on(e, c); }));
  if (window) {
    (void)input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) { view.focus(*window, ic, true); });
  } else {
    (void)input.update([](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.select_all(); });
  }
  log::diagnostic(fmt::format("graphics mode: typing into {} of {} on the canvas", box->target.id(), clip));
  const double W = at_least_one(boxes->width), H = at_least_one(boxes->height);
  const Rect& i = item->hit;
  const Rect rect{i.x + i.width * box->x / W, i.y + i.height * box->y / H, i.width * box->width / W,
                  i.height * box->height / H};
  graphics.text = canvas::CanvasText{
      clip, std::move(field->text), open->timeline.revision, input, rect, std::move(events), box->target};
  cx.notify();
  return true;
}

void Editor::finish_canvas_text(bool commit, ui::Window* window, ui::Context<Editor>& cx) {
  if (!graphics.text) return;
  canvas::CanvasText text = std::move(*graphics.text);
  graphics.text.reset();
  if (window) window->focus(focus);
  std::optional<std::string> after;
  if (commit) after = *text.input.read([](const ui::TextInput& view) { return view.value(); });
  OpenProject* open = state.open_project();
  if (!open || !open->snapshot) {
    cx.notify();
    return;
  }
  auto step = graphics_mode::text_step(*open->snapshot, text.clip, text.target, text.before, after);
  if (step && !*step) {
    open->timeline.say(std::move(step->error()), cx.app().dispatcher().now());
  } else if (step) {
    EditBatch batch = std::move(**step);
    batch.expectedRevision = text.revision;
    apply_edit(std::move(batch), cx);
  }
  cx.notify();
}

}  // namespace corvelin::app::editor

namespace corvelin::app::graphics_mode_view {

std::string cant_type_here(std::string_view why) {
  return fmt::format("Can't type on this graphic here ({}). Its card in the inspector takes the words.", why);
}

}  // namespace corvelin::app::graphics_mode_view
