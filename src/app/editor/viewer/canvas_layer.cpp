/*
 * Turns the editor's canvas state into the elements drawn over the picture and feeds pointer
 * events back into it. canvas_layer fits the picture into the marked stage and stores the result
 * in `e.canvas.stage`, the rectangle that presses and drags are measured against. Rectangles are
 * worked out in window pixels and become the layer's own only when an element is placed, by
 * subtracting the stage's origin. The box follows a moving drag if there is one and otherwise the
 * selected clip. Children are added from back to front, so the press target comes first and the
 * handles lie over it.
 */
#include "app/editor/viewer/canvas_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "app/canvas_view/canvas_item.h"
#include "app/canvas_view/drag.h"
#include "app/canvas_view/guides.h"
#include "app/editor/graphics_mode_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/viewer/corner_handles.h"
#include "app/editor/viewer/placement.h"
#include "app/editor/widgets/named_mark.h"
#include "app/graphics_mode/title_safe.h"
#include "core/model/project.h"
#include "media/render/compose/frame_composer.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

constexpr std::uint32_t kAccent = 0xF0562A;

// A coordinate that is NaN or infinite becomes 0, so it doesn't reach the layout.
float px(double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; }

// What add_box needs to draw one selection. `rect` is in window pixels, not relative to the layer
// or the picture.
struct Box {
  std::string id;
  std::string label;
  Rect rect;
  bool pane = false;  // a layout pane's: it gets corner handles
};

// The box of the current clip when it is also selected and drawn under the playhead: its layout pane's
// when it feeds one, else its picture's.
std::optional<Box> selected_box(const Editor& e, const OpenProject& open, const Rect& picture) {
  const timeline::Timeline& timeline = open.timeline;
  // The later lines dereference the snapshot and the player without asking again, so both are
  // required here, along with a current clip that is part of the selection.
  if (!timeline.primary || !timeline.selection.contains(*timeline.primary) || !open.snapshot || !open.player)
    return std::nullopt;
  // Asked before the clip's own picture, so a clip feeding a layout pane gets the pane's box. A
  // pane without a place still gets a box, but with `pane` false and so no handles.
  if (const std::optional<canvas_view::SourceItem> pane = e.canvas_source_selected()) {
    return Box{pane->clip, pane->name, canvas_view::on_stage(pane->rect, picture), pane->place.has_value()};
  }
  const Clip* clip = open.snapshot->clip(*timeline.primary);
  // One time for both questions below, whether the clip is on the canvas and where it is placed,
  // so the two answers belong to the same frame.
  const Time at = player::Player::current_time(open.player->transport());
  if (!clip || !canvas_view::on_canvas(*open.snapshot, *clip, at)) return std::nullopt;
  const render::BuiltComposition& composition = *open.player->composition();
  if (!composition.scene) return std::nullopt;
  const auto [width, height] = composition.size;
  // The placement is in composition pixels and is scaled to the picture on screen. With a
  // composition 1920 wide shown 960 wide, a clip at x 480 is a quarter in and lands 240 px from
  // the picture's left edge.
  const std::optional<Rect> placed = FrameComposer::for_frames(composition.scene, false).placed(clip->id, at);
  if (!placed || !(width > 0) || !(height > 0)) return std::nullopt;
  return Box{clip->id,
             canvas_view::name_of(*open.snapshot, *clip),
             {picture.x + picture.width * (placed->x / width), picture.y + picture.height * (placed->y / height),
              picture.width * (placed->width / width), picture.height * (placed->height / height)}};
}

// Chooses the box in order: a free clip drag that has moved, then a held layout pane, then the
// selection. A press that hasn't moved yet falls through to the selection, so the box doesn't
// change until the pointer really drags.
std::optional<Box> box_of(const Editor& e, const OpenProject& open, const Rect& picture) {
  if (e.canvas.drag && e.canvas.drag->moved && !e.canvas.drag->fixed) {
    const canvas_view::Drag& drag = *e.canvas.drag;
    const Clip* clip = open.snapshot ? open.snapshot->clip(drag.clip_id) : nullptr;
    // A clip deleted mid-drag keeps its box with an empty name.
    return Box{drag.clip_id, clip ? canvas_view::name_of(*open.snapshot, *clip) : std::string(),
               canvas_view::live_rect(drag)};
  }
  if (e.canvas.source_drag) {
    const canvas_view::SourceDrag& drag = *e.canvas.source_drag;
    // Uses the drag's own rectangle, which runs ahead of the project until the release commits it.
    // Handles stay on during the drag.
    if (drag.moved && drag.start_place)
      return Box{drag.clip_id, canvas_view::source_name(drag.source), drag.rect, true};
    if (!drag.start_place) return std::nullopt;  // a fixed pane shows no box while it is held
  }
  return selected_box(e, open, picture);
}

// The shared look of the name and size chips. Placing it and choosing the text size are left to
// the caller, and the text stays on one line however narrow the box is.
ui::Div chip(std::string text, float height, float padding, float radius) {
  return ui::div()
      .flex()
      .flex_row()
      .items_center()
      .h(height)
      .padding_x(padding)
      .rounded(radius)
      .bg(ui::rgb(kAccent))
      .text_colour(ui::rgb(0xFFFFFF))
      .no_wrap()
      .child(ui::text(std::move(text)));
}

// Adds the outline and its two chips. `stage` is needed just for its origin: a box at window x 340
// with the stage starting at 100 is placed at left 240 in the layer.
void add_box(ui::Div& layer, const Editor& e, const Box& box, const Rect& picture, const ui::Bounds& stage,
             const Project& project) {
  const double x0 = stage.origin.x, y0 = stage.origin.y;
  const Rect& r = box.rect;
  ui::Div outline = ui::div()
                        .absolute()
                        .left(px(r.x - x0))
                        .top(px(r.y - y0))
                        .w(px(r.width))
                        .h(px(r.height))
                        .border(1.5f)
                        .border_colour(ui::rgb(kAccent));
  outline.child(named_mark(selected_mark(box.id), e.marks));
  layer.child(std::move(outline));
  const ChipPlaces places = chip_places(r, picture);
  layer.child(chip(box.label, 18, 7, 5).text_size(10.5f).absolute().left(px(r.x - x0)).top(px(places.name_top - y0)));
  // A transparent row as wide as the box, there to centre the size chip under it; the name chip
  // instead starts at the box's left edge.
  layer.child(ui::div()
                  .absolute()
                  .left(px(r.x - x0))
                  .top(px(places.size_top - y0))
                  .w(px(r.width))
                  .flex()
                  .flex_row()
                  .justify_center()
                  .child(chip(size_text(r, picture, static_cast<double>(project.settings.width),
                                        static_cast<double>(project.settings.height)),
                              16, 6, 4)
                             .font_family("Sometype Mono")
                             .text_size(10)));
}

void add_safe_area(ui::Div& layer, const Editor& e, const Rect& picture, const ui::Bounds& stage,
                   const Project& project) {
  // Worked out from the picture on screen together with the project's canvas size, so the frame
  // follows the picture when the viewer is resized.
  const Rect safe = graphics_mode::title_safe(picture, static_cast<double>(project.settings.width),
                                              static_cast<double>(project.settings.height));
  layer.child(ui::div()
                  .absolute()
                  .left(px(safe.x - stage.origin.x))
                  .top(px(safe.y - stage.origin.y))
                  .w(px(safe.width))
                  .h(px(safe.height))
                  .border(1)
                  .border_colour(ui::rgba(0xFFFFFF66))
                  .child(ui::div()
                             .absolute()
                             .top(3)
                             .left(5)
                             .text_size(9.5f)
                             .text_colour(ui::rgba(0xFFFFFF99))
                             .child(ui::text("Title safe")))
                  .child(named_mark("canvas-safe-area", e.marks)));
}

// Paints nothing; while a drag runs it puts two window-wide listeners on the next frame, in the capture
// phase, so moves and the release reach the drag wherever the pointer is, before any element hears them.
ui::Canvas drag_listeners(ui::WeakEntity<Editor> weak) {
  return ui::canvas([weak = std::move(weak)](const ui::Bounds&, ui::PaintContext& paint) {
           ui::Window* window = paint.window();
           // The listeners are registered from the paint callback, so they hold for the frame
           // being painted. Each new frame of the drag has to include this element again, and
           // leaving it out is what ends the listening.
           if (!window) return;
           window->on_mouse_event(ui::MouseListener<ui::MouseMoveEvent>(
               [weak](const ui::MouseMoveEvent& event, ui::DispatchPhase phase, ui::Window&) {
                 // The window passes the phase with each event; acting in one phase alone keeps a
                 // single move from being applied twice.
                 if (phase != ui::DispatchPhase::capture) return;
                 (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) { e.canvas_mouse_move(event, cx); });
               }));
           window->on_mouse_event(ui::MouseListener<ui::MouseUpEvent>(
               [weak](const ui::MouseUpEvent& event, ui::DispatchPhase phase, ui::Window&) {
                 // Letting go of another button while the left one is held must not end the drag.
                 if (phase != ui::DispatchPhase::capture || event.button != ui::MouseButton::left) return;
                 (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) { e.canvas_release(cx); });
               }));
         })
      .absolute()
      .top(0)
      .left(0)
      .size_full();
}

}  // namespace

// The offsets depend on the chip heights set in add_box. The 18 px name chip starts 21 above the
// box, which leaves a 3 px gap; the 16 px size chip starts 6 below and ends at 22, within the 26
// asked for. Inside, it ends 8 px above the bottom edge.
ChipPlaces chip_places(const Rect& box, const Rect& picture) {
  const double box_bottom = box.y + box.height;
  return {box.y - picture.y >= 22 ? box.y - 21 : box.y + 4,
          picture.y + picture.height - box_bottom >= 26 ? box_bottom + 6 : box_bottom - 24};
}

// Scales the box from screen pixels to project pixels: 240 of a 960 wide picture on a 3840 canvas
// gives 960. A picture under 1 px counts as 1, so the division can't be by zero.
std::string size_text(const Rect& box, const Rect& picture, double canvas_width, double canvas_height) {
  auto whole = [](double v) -> long long {
    // Converting NaN or a value out of range to an integer is undefined in C++, so the first
    // becomes 0 and the rest are clamped to ±1e15, which fits a `long long`.
    if (!std::isfinite(v)) return 0;
    return static_cast<long long>(std::clamp(std::round(v), -1e15, 1e15));
  };
  return fmt::format("{} × {}", whole(box.width / std::max(picture.width, 1.0) * canvas_width),
                     whole(box.height / std::max(picture.height, 1.0) * canvas_height));
}

std::string selected_mark(std::string_view id) {
  std::string out = "canvas-selected-";
  for (char c : id) out += c == ':' ? '_' : c;
  return out;
}

std::optional<ui::AnyElement> canvas_layer(Editor& e, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open || !open->player || !open->snapshot) return std::nullopt;
  // The stage's bounds come from the marks, not from this call, so the layer can't be built until
  // "canvas-stage" has been recorded there.
  const auto found = e.marks->find("canvas-stage");
  if (found == e.marks->end()) return std::nullopt;
  const ui::Bounds& stage = found->second;
  const auto [width, height] = open->player->composition()->size;
  const Rect picture = fit_picture(stage, width, height);
  // Stored before the width is checked: a picture that has shrunk to nothing replaces the old
  // rectangle too, and presses aren't measured against a stale one.
  e.canvas.stage = picture;
  if (!(picture.width > 0)) return std::nullopt;
  const double x0 = stage.origin.x, y0 = stage.origin.y;
  const auto weak = cx.weak_entity();

  ui::Div layer = ui::div();
  layer.absolute().top(0).left(0).size_full();
  ui::Div target = ui::div()
                       .id("canvas-picture")
                       .absolute()
                       .left(px(picture.x - x0))
                       .top(px(picture.y - y0))
                       .w(px(picture.width))
                       .h(px(picture.height));
  // Event positions are in window pixels, as is `e.canvas.stage`, so they are passed on unchanged.
  target.on_mouse_down(ui::MouseButton::left, [weak](const ui::MouseDownEvent& event, ui::Window& w) {
    (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) {
      // A double click in Graphics mode may type into a graphic instead of pressing it.
      if (event.click_count >= 2) {
        GraphicsModeHostOf host(ed, c);
        // When the text editor takes the double click, the press is skipped and the event stops
        // here, so no drag starts under the typing. Otherwise a double click carries on as an
        // ordinary press.
        if (ed.graphics_mode.canvas_text_double_click(event.position.x, event.position.y, &w, host)) {
          w.stop_propagation();
          return;
        }
      }
      ed.canvas_press(event.position.x, event.position.y, c);
    });
  });
  // Hears a release that comes before the window-wide listeners have been painted. Once they are
  // in place both may call canvas_release for the same event, so it has to accept a call with no
  // drag left.
  target.on_mouse_up(ui::MouseButton::left, [weak](const ui::MouseUpEvent&, ui::Window&) {
    (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) { ed.canvas_release(c); });
  });
  target.child(named_mark("canvas-picture", e.marks));
  layer.child(std::move(target));

  if (std::optional<Box> box = box_of(e, *open, picture)) {
    add_box(layer, e, *box, picture, stage, *open->snapshot);
    if (box->pane) {
      for (ui::Div& handle : corner_handles(Point{x0, y0}, box->rect, e.marks)) {
        // A handle covers the picture's own target, so it passes the press on itself. Nothing says
        // which corner it is: canvas_press gets the position alone.
        handle.on_mouse_down(ui::MouseButton::left, [weak](const ui::MouseDownEvent& event, ui::Window&) {
          (void)weak.update(
              [&](Editor& ed, ui::Context<Editor>& c) { ed.canvas_press(event.position.x, event.position.y, c); });
        });
        layer.child(std::move(handle));
      }
    }
  }
  // Project pixels for each screen pixel: a 3840 wide project shown 960 wide gives 4.
  const double scale = picture.width > 0 ? static_cast<double>(open->snapshot->settings.width) / picture.width : 1;
  // Guides need a drag that has moved and may move. A clip drag marked fixed, or a pane without a
  // starting place, leaves this null and draws none.
  const canvas_view::Snap* snapped = nullptr;
  if (e.canvas.drag && e.canvas.drag->moved && !e.canvas.drag->fixed) snapped = &e.canvas.drag->snap;
  if (e.canvas.source_drag && e.canvas.source_drag->moved && e.canvas.source_drag->start_place) {
    snapped = &e.canvas.source_drag->snap;
  }
  if (snapped) {
    for (ui::Div& guide : canvas_view::guides(Point{x0, y0}, picture, *snapped, scale)) layer.child(std::move(guide));
  }
  // Added from the press on, before anything has moved, because the first move has to be heard
  // through these listeners.
  if (e.canvas.drag || e.canvas.source_drag) layer.child(drag_listeners(weak));
  if (e.mode == Mode::graphics && e.viewer.title_safe) add_safe_area(layer, e, picture, stage, *open->snapshot);
  return ui::AnyElement(std::move(layer));
}

}  // namespace corvelin::app::editor
