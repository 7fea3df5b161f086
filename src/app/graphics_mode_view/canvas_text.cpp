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
#include "app/controls/view_tasks.h"
#include "app/drive/guards.h"
#include "app/graphics_mode/field_text.h"
#include "app/graphics_mode/measure_key.h"
#include "app/graphics_mode/text_step.h"
#include "app/graphics_mode_view/canvas_text.h"
#include "app/graphics_mode_view/graphics_mode_host.h"
#include "app/graphics_mode_view/graphics_mode_view.h"
#include "app/open_project/open_project.h"
#include "core/commands/edit_batch.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/text_input/text_input.h"
#include "ui/window/window.h"

namespace corvelin::app::graphics_mode_view {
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

bool GraphicsModeView::canvas_text_double_click(double x, double y, ui::Window* window, GraphicsModeHost& host) {
  if (!host.in_graphics_mode() || (host.driving() && !drive::dispatching())) return false;
  OpenProject* open = host.open_project();
  const std::shared_ptr<controls::NamedMarks> marks = host.marks();
  const std::optional<Rect> stage_now = host.stage();
  if (marks->find("canvas-stage") == marks->end() || !stage_now || !open || !open->player || !open->snapshot)
    return false;
  const Rect stage = *stage_now;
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
  host.end_canvas_drag();

  const auto measured = ui.boxes.find(clip);
  if (measured != ui.boxes.end() && measured->second.key == *key) {
    if (const auto* error = std::get_if<std::string>(&measured->second.result)) {
      open->timeline.say(cant_type_here(*error), host.app().dispatcher().now());
      host.notify();
      return false;  // the click also selects the graphic, as a press
    }
    return open_canvas_text_at(clip, u, v, window, host);
  }
  ui.pending = canvas::GraphicsUi::Pending{clip, u, v};
  host.notify();
  return true;
}

bool GraphicsModeView::open_canvas_text_at(const std::string& clip, double u, double v, ui::Window* window,
                                           GraphicsModeHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->player || !open->snapshot) return false;
  const auto found = items_now(*open);
  if (!found) return false;
  const auto item =
      std::find_if(found->begin(), found->end(), [&](const canvas_view::CanvasItem& i) { return i.clip_id == clip; });
  if (item == found->end()) return false;
  const auto measured = ui.boxes.find(clip);
  if (measured == ui.boxes.end()) return false;
  const auto* boxes = std::get_if<graphics_mode::TemplateBoxes>(&measured->second.result);
  if (!boxes) return false;
  const std::optional<graphics_mode::FieldBox> box = boxes->hit(item->hit, u, v);
  if (!box) return false;
  std::optional<graphics_mode::FieldText> field = graphics_mode::field_text(*open->snapshot, clip, box->target);
  if (!field) return false;

  open->timeline.select_from_canvas(clip);
  // A box still open goes without an edit of its own.
  ui.text.reset();
  ui::Entity<ui::TextInput> input =
      host.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) { return ui::TextInput(field->text); });
  (void)input.update([limit = field->limit](ui::TextInput& view, ui::Context<ui::TextInput>&) {
    // Characters as the reader sees them: a letter with its accents counts once.
    view.set_validator([limit](std::string_view value) { return grapheme_boundaries(value).size() - 1 <= limit; });
  });
  const auto commit_on = [](GraphicsModeView& view, GraphicsModeHost& h) {
    view.finish_canvas_text(true, h.main_window().get(), h);
  };
  std::vector<ui::Subscription> events;
  events.push_back(controls::subscribe<ui::text_input::PressEnter>(
      host, input, [commit_on](GraphicsModeView& view, const ui::text_input::PressEnter&, GraphicsModeHost& h) {
        commit_on(view, h);
      }));
  events.push_back(controls::subscribe<ui::text_input::Blur>(
      host, input,
      [commit_on](GraphicsModeView& view, const ui::text_input::Blur&, GraphicsModeHost& h) { commit_on(view, h); }));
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
  ui.text = canvas::CanvasText{
      clip, std::move(field->text), open->timeline.revision, input, rect, std::move(events), box->target};
  host.notify();
  return true;
}

void GraphicsModeView::finish_canvas_text(bool commit, ui::Window* window, GraphicsModeHost& host) {
  if (!ui.text) return;
  canvas::CanvasText text = std::move(*ui.text);
  ui.text.reset();
  if (window) host.focus_main_view(*window);
  std::optional<std::string> after;
  if (commit) after = *text.input.read([](const ui::TextInput& view) { return view.value(); });
  OpenProject* open = host.open_project();
  if (!open || !open->snapshot) {
    host.notify();
    return;
  }
  auto step = graphics_mode::text_step(*open->snapshot, text.clip, text.target, text.before, after);
  if (step && !*step) {
    open->timeline.say(std::move(step->error()), host.app().dispatcher().now());
  } else if (step) {
    EditBatch batch = std::move(**step);
    batch.expectedRevision = text.revision;
    host.apply_edit(std::move(batch));
  }
  host.notify();
}

std::string cant_type_here(std::string_view why) {
  return fmt::format("Can't type on this graphic here ({}). Its card in the inspector takes the words.", why);
}

}  // namespace corvelin::app::graphics_mode_view
