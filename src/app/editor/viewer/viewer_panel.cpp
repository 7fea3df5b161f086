// The viewer panel: the stage with the open project's picture and the layers of the mode over it, the
// Colour mode's bar above and scopes below, and the transport row last. Built on every window frame, and
// while the project plays that is every frame, so it also carries out the frame's playback bookkeeping:
// the split and the source view for the screen, the pending refresh and redraw, the newest frame
// presented, the countdown to a pending start and the request for the next frame.
//
// The picture is the player screen's newest pool frame (BGRA) handed to the surface as a shared pixel
// buffer: the surface reads it where it lies, nothing is copied on this thread.

#include <memory>
#include <optional>
#include <string>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

#include "app/editor/background_task.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/viewer/before_layer.h"
#include "app/editor/viewer/canvas_layer.h"
#include "app/editor/viewer/colour_layer.h"
#include "app/editor/viewer/colour_view.h"
#include "app/editor/viewer/placement.h"
#include "app/editor/viewer/playback_steps.h"
#include "app/editor/viewer/stage_mark.h"
#include "app/editor/viewer/viewer_texts.h"
#include "app/player/screen.h"
#include "media/image/backend/backend.h"
#include "ui/elements/text_element.h"
#include "ui/image/surface.h"
#include "ui/style/colour.h"
#include "ui/window/frame_hook.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

// The pool frame as a surface's buffer; the buffer keeps the frame, and so its pooled bytes, alive.
ui::SharedPixelBuffer shared_frame(av::libav::Frame frame) {
  if (!frame || !frame->data[0] || frame->width <= 0 || frame->height <= 0) return nullptr;
  std::shared_ptr<AVFrame> owner(frame.release(), av::libav::FrameCloser{});
  const ui::PixelPlane plane{owner->data[0], owner->linesize[0]};
  // The screen's pictures come from a pool that draws only into buffers nobody holds, so a held one keeps its
  // pixels: the painter may keep its stretch while the same picture stays on show.
  return std::make_shared<const ui::PixelBuffer>(ui::kPixelFormatBgra, owner->width, owner->height,
                                                 std::vector<ui::PixelPlane>{plane}, std::move(owner),
                                                 ui::Rewritten::never);
}

player::Screen& screen_of(Editor& e) {
  if (!e.player_screen) {
    e.player_screen = std::make_unique<player::Screen>(
        [] { return ui::frames_drawn(); },
        [](player::PresentedHandler handler) { ui::set_presented_handler(std::move(handler)); });
  }
  return *e.player_screen;
}

std::optional<ui::Bounds> stage_bounds(const Editor& e, const char* name) {
  const auto found = e.marks->find(name);
  if (found == e.marks->end()) return std::nullopt;
  return found->second;
}

// The size of the frame on show, or the program's while none is.
std::pair<double, double> shown_size(const player::Player& player) {
  const std::optional<playback::Shown>& shown = player.transport().picture().shown();
  if (shown && shown->frame) return {shown->frame->width(), shown->frame->height()};
  return player.composition()->size;
}

ui::Div stage_line(std::string text) {
  return ui::div().text_size(12).text_colour(ui::rgb(0x8A8A8A)).min_w(0).child(ui::text(std::move(text)).truncate());
}

// A project with nothing on its timeline yet: what to do first, in place of a picture.
ui::Div empty_stage(Editor& e) {
  ui::Div box = ui::div()
                    .id("viewer-empty")
                    .relative()
                    .flex()
                    .flex_col()
                    .items_center()
                    .gap(6)
                    .min_w(0)
                    .child(ui::div()
                               .text_size(13)
                               .font_weight(500)
                               .text_colour(ui::rgb(0xA1A1A1))
                               .child(ui::text("Nothing on the timeline yet").truncate()))
                    .child(stage_line("Record a take, or drag media from the library onto the timeline."));
  return marked(std::move(box), "viewer-empty", e);
}

// A live preview's redraw started in the background when one is wanted and none is out; when it is back the
// screen shows it and the window draws again.
void start_preview(player::Screen& screen, player::Player& player, ui::Context<Editor>& cx) {
  std::optional<player::PreviewDraw> draw = screen.preview.start(player.transport(), player.composition());
  if (!draw) return;
  struct Drawn {
    playback::FrameTexture over;
    playback::Shown shown;
    std::shared_ptr<AVFrame> picture;
  };
  start_in_background(
      cx,
      [draw = std::move(*draw)] {
        playback::Shown shown = draw.run();
        std::shared_ptr<AVFrame> picture = draw.picture(shown);
        return Drawn{draw.over.frame, std::move(shown), std::move(picture)};
      },
      [](Editor& e, Drawn drawn, ui::Context<Editor>& c) {
        if (e.player_screen)
          e.player_screen->preview.finish(std::move(drawn.over), std::move(drawn.shown), std::move(drawn.picture));
        c.notify();
      });
}

// Steps 5 to 8 of a build with a player: the picture element, or none when nothing could be drawn yet.
std::optional<ui::AnyElement> present_picture(Editor& e, OpenProject& open, ui::Window& window,
                                              const std::optional<ui::Bounds>& stage,
                                              const std::optional<std::string>& source, ui::Context<Editor>& cx) {
  player::Player& player = *open.player;
  playback::Transport& transport = player.transport();
  player::Screen& screen = screen_of(e);
  transport.set_source_view(source);
  if (std::exchange(open.refresh_picture, false)) (void)transport.refresh();
  // A live value moved: the frame is drawn again off this thread, the one on show staying until then.
  if (std::exchange(open.redraw_picture, false) && !transport.playing()) screen.preview.want();
  start_preview(screen, player, cx);

  screen.split = e.viewer.screen_split.has_value();
  screen.split_at = e.viewer.screen_split.value_or(0.5);
  if (screen.settle > 0) --screen.settle;
  ui::SharedPixelBuffer frame = shared_frame(screen.present(transport));

  const CountdownStep step = countdown_step(e.viewer.countdown, open.play_on_start);
  const std::uint32_t before = e.viewer.countdown;
  e.viewer.countdown = step.next;
  if (step.start) {
    open.play_on_start = false;
    transport.play();
  }
  const bool scrubbing =
      open.timeline.gesture && std::holds_alternative<timeline::ScrubGesture>(*open.timeline.gesture);
  if (wants_frame(transport.playing(), before, scrubbing)) window.request_animation_frame();

  const Time now = player::Player::current_time(transport);
  *open.playhead_cell = now;
  player.playhead()->store(now.flicks);

  if (!frame) return std::nullopt;
  const auto [width, height] = shown_size(player);
  const PicturePlace place = place_picture(stage, width, height);
  ui::Surface picture = ui::surface(std::move(frame)).id("viewer-picture").absolute();
  if (place.inset) {
    picture.top(kStageMargin).left(kStageMargin).right(kStageMargin).bottom(kStageMargin);
  } else {
    picture.left(static_cast<float>(place.rect.x))
        .top(static_cast<float>(place.rect.y))
        .w(static_cast<float>(place.rect.width))
        .h(static_cast<float>(place.rect.height));
  }
  return ui::AnyElement(std::move(picture));
}

}  // namespace

ui::AnyElement Editor::viewer_panel(ui::Window& window, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open) return ui::AnyElement(ui::div());

  const bool colour = mode == Mode::colour;
  // The before/after split shows only on a source take: without camera takes the program is on show. The
  // Source view shows the take the colour panel is on, alone.
  const ColourTakes takes = colour ? colour_takes(*this) : ColourTakes{};
  const bool source_view = colour && !colour_program && takes.any;
  viewer.screen_split = source_view ? std::optional<double>(viewer.split) : std::nullopt;
  const std::optional<std::string> source = source_view ? takes.on_show : std::nullopt;
  const bool canvas_mode = mode == Mode::edit || mode == Mode::graphics;

  // No fill of its own: it lies on the column's fill of the same colour, and a second one costs every frame a
  // pass over the largest box of the window.
  ui::Div stage = ui::div()
                      .id("viewer-stage-box")
                      .flex_grow()
                      .flex_shrink()
                      .flex_basis(0)
                      .relative()
                      .overflow_hidden()
                      .padding(14)
                      .flex()
                      .items_center()
                      .justify_center();
  if (colour)
    stage.min_h(120);
  else
    stage.min_h(0);
  stage.child(stage_mark("viewer-stage", marks));
  if (colour) stage.child(stage_mark("colour-stage", marks));
  if (canvas_mode && open->player) stage.child(stage_mark("canvas-stage", marks));

  if (!open->player && empty_timeline(open->build_error)) {
    stage.child(empty_stage(*this));
  } else if (!open->player) {
    stage.child(stage_line(stage_message(open->build_error)));
  } else if (std::optional<ui::AnyElement> picture =
                 present_picture(*this, *open, window, stage_bounds(*this, "viewer-stage"), source, cx)) {
    stage.child(std::move(*picture));
  }
  if (colour) {
    if (std::optional<ui::AnyElement> layer = colour_picture_layer(*this, cx)) stage.child(std::move(*layer));
  }
  if (canvas_mode) {
    if (std::optional<ui::AnyElement> layer = canvas_layer(*this, cx)) stage.child(std::move(*layer));
  }
  if (std::optional<ui::AnyElement> before = before_layer(*this, *open)) stage.child(std::move(*before));

  ui::Div column = ui::div().id("viewer-panel").flex().flex_col().size_full().min_w(0).min_h(0).bg(ui::rgb(0x070707));
  if (colour) column.child(colour_bar(*this, cx));
  column.child(std::move(stage));
  if (colour && scopes_shown(settings.colourScopes)) {
    column.child(scopes_row(*this));
    start_scopes(*this, cx);
  }
  column.child(transport_bar(window, cx));
  return ui::AnyElement(std::move(column));
}

}  // namespace corvelin::app::editor
