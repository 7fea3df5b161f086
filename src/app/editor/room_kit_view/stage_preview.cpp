// The stage framed as the shown kit's canvas will frame the take: the backdrop, the screen within the
// padding and placement, the full camera or its bubble, and on request the lower third, the logo and a
// caption that says none of it is recorded. Rebuilt at every draw; it only marks the preview pictures it
// drew, notes their delay and keeps the line of what it drew for the dump.

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/widgets/named_mark.h"
#include "app/record/kit_preview.h"
#include "core/model/project.h"
#include "core/overloaded.h"
#include "media/playback/clock.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/background.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

// Also lies under a picture backdrop, where it shows until the picture covers it.
constexpr std::uint32_t kEmptyBackdrop = 0x151515;

// A picture's delay to the screen, noted on its first draw only.
void note_first_draw(Picture& picture, record::Latency& latency) {
  // The picture is marked as drawn before its delay is noted, so drawing it again, here or in
  // another box, adds no second figure.
  if (picture.shown != Drawn::fresh) return;
  picture.shown = Drawn::drawn;
  // Both times must be on the host clock: taken at 10.000 s and drawn at 10.045 s, the picture
  // notes 45 ms.
  latency.note(::corvelin::playback::host_now() - picture.taken_at);
}

// Fills its parent without taking room in its layout, so layers made this way lie on top of each
// other in the order they are added.
ui::Div kit_cover() { return ui::div().absolute().inset(0); }

ui::Div kit_waiting(std::string text) {
  return kit_cover()
      .flex()
      .flex_row()
      .items_center()
      .justify_center()
      .text_size(12)
      .text_colour(ui::rgb(0x8A8A8A))
      .child(ui::text(std::move(text)));
}

// The box's place is measured from the canvas it is added to, not from the whole stage. What
// reaches past its edges is cut off.
ui::Div kit_box(const record::PreviewBox& box) {
  return ui::div()
      .absolute()
      .left(box.left)
      .top(box.top)
      .w(box.width)
      .h(box.height)
      .rounded(box.radius)
      .overflow_hidden();
}

// Each kind of backdrop has its own branch and there is no catch-all, so a new kind won't compile
// until it is handled here. A picture gets only the plain fill; `room_kit_stage` lays the picture
// itself over it.
ui::Background backdrop_fill(const record::Backdrop& backdrop) {
  return std::visit(
      Overloaded{
          [](const record::backdrop::None&) { return ui::solid(ui::rgb(kEmptyBackdrop)); },
          [](const record::backdrop::Solid& s) { return ui::solid(ui::rgb(record::opaque_rgb(s.colour))); },
          [](const record::backdrop::Gradient& g) {
            // The `from` colour sits at 0 and the `to` colour at 1 along the direction worked out
            // from the kit's angle.
            return ui::linear_gradient(record::gradient_direction(g.angle),
                                       ui::ColourStop{ui::rgb(record::opaque_rgb(g.from)), 0},
                                       ui::ColourStop{ui::rgb(record::opaque_rgb(g.to)), 1});
          },
          [](const record::backdrop::Image&) { return ui::solid(ui::rgb(kEmptyBackdrop)); },
      },
      backdrop);
}

}  // namespace

// Returns nothing when there is no look or the arrangement has nothing to frame. Otherwise the
// parts are stacked from the back: backdrop, screen, camera or bubble, lower third, logo. Moving a
// block changes what covers what.
std::optional<ui::AnyElement> Editor::room_kit_stage(std::uint8_t arrangement, float width, float height) {
  const std::optional<record::KitPreview> preview =
      room_kit.look ? record::kit_preview(*room_kit.look, arrangement, width, height, room_kit.overlays) : std::nullopt;
  if (!preview) {
    // Emptied, not left alone, so that the dump doesn't repeat the line of an earlier frame.
    room_kit.drawn = std::string();
    return std::nullopt;
  }
  // A preview is made only from a look, so past the return above the look is there to dereference.
  const record::RoomLook& look = *room_kit.look;
  LiveState& live = live_state;

  ui::Div canvas = ui::div()
                       .id("rec-kit-canvas")
                       .absolute()
                       .left(preview->canvas.left)
                       .top(preview->canvas.top)
                       .w(preview->canvas.width)
                       .h(preview->canvas.height)
                       .overflow_hidden()
                       .bg(backdrop_fill(look.backdrop));
  // Added to the canvas first, so everything after it is drawn over the picture. It is cropped to
  // fill the canvas.
  if (const auto* picture = std::get_if<record::backdrop::Image>(&look.backdrop)) {
    canvas.child(kit_cover().child(ui::img(picture->path.string()).object_fit(ui::ObjectFit::cover).size_full()));
  }
  if (preview->screen) {
    ui::Div screen = kit_box(*preview->screen);
    // A picture may be there without its image yet, so both are asked for before its delay is
    // noted.
    if (live.screen_picture && live.screen_picture->image) {
      note_first_draw(*live.screen_picture, live.screen_latency);
      // The screen is fitted whole into its box, while the camera below is cropped to fill its
      // own.
      screen.child(ui::img(live.screen_picture->image).object_fit(ui::ObjectFit::contain).size_full());
    } else {
      screen.child(kit_waiting("Starting the screen\u2026"));
    }
    // The mark is added with or without a picture, so the box can be found while the screen is
    // still starting.
    screen.child(named_mark("rec-preview-screen", marks));
    canvas.child(std::move(screen));
  }
  if (preview->camera) {
    ui::Div camera = kit_box(*preview->camera).bg(ui::rgb(0x070707));
    if (live.camera_picture && live.camera_picture->image) {
      note_first_draw(*live.camera_picture, live.camera_latency);
      camera.child(ui::img(live.camera_picture->image).object_fit(ui::ObjectFit::cover).size_full());
    } else {
      camera.child(kit_waiting("Starting the camera\u2026"));
    }
    camera.child(named_mark("rec-preview-camera", marks));
    canvas.child(std::move(camera));
  }
  // Unlike the full camera, the bubble shows no waiting text: until a picture comes it is just a
  // dark shape.
  if (preview->bubble) {
    ui::Div bubble = kit_box(*preview->bubble).bg(ui::rgb(0x111111));
    if (live.camera_picture && live.camera_picture->image) {
      note_first_draw(*live.camera_picture, live.camera_latency);
      bubble.child(ui::img(live.camera_picture->image)
                       .object_fit(ui::ObjectFit::cover)
                       .size_full()
                       .rounded(preview->bubble->radius));
    }
    // The same name as the full camera's mark, so a lookup finds the camera in either form.
    bubble.child(named_mark("rec-preview-camera", marks));
    canvas.child(std::move(bubble));
  }
  if (preview->lower_third) {
    const record::LowerThirdBox& third = *preview->lower_third;
    const OpenProject* open = state.open_project();
    std::optional<std::string> project;
    // Only a project that the next take goes into gives its name. Otherwise the title is made with
    // no project, from the open script's name.
    if (open && open->snapshot && !next_take_new_project) project = open->snapshot->name;
    // Has a place but no width: the box grows with its unwrapped title, and the canvas cuts off
    // what runs past its edge. The bar at its left keeps its width however long the title is.
    canvas.child(ui::div()
                     .id("rec-kit-lower-third")
                     .absolute()
                     .left(third.left)
                     .top(third.top)
                     .flex()
                     .flex_row()
                     .child(ui::div().w(third.bar).flex_none().bg(ui::rgb(record::opaque_rgb(look.accent))))
                     .child(ui::div()
                                .padding_y(third.pad_y)
                                .padding_x(third.pad_x)
                                .bg(ui::rgb(record::opaque_rgb(look.surface)))
                                .text_size(third.size)
                                .font_family(look.heading_font)
                                .text_colour(ui::rgb(record::opaque_rgb(look.text)))
                                .child(ui::text(record::lower_third_title(project, scripts.open_name())).no_wrap()))
                     .child(named_mark("rec-kit-lower-third", marks)));
  }
  // The box comes from the preview and the file from the look. Both are dereferenced below, so
  // both are asked for.
  if (preview->logo && look.logo) {
    const record::LogoBox& logo = *preview->logo;
    // Placed from the right edge, and a logo narrower than its box is pushed to that side: in a
    // box 120 wide, one 40 wide takes the last 40.
    canvas.child(
        ui::div()
            .id("rec-kit-logo")
            .absolute()
            .top(logo.top)
            .right(logo.right)
            .w(logo.width)
            .h(logo.height)
            .flex()
            .flex_row()
            .justify_end()
            .child(ui::img(look.logo->string()).object_fit(ui::ObjectFit::contain).h(logo.height).max_w(logo.width))
            .child(named_mark("rec-kit-logo", marks)));
  }
  canvas.child(named_mark("rec-kit-canvas", marks));

  // The layer fills the stage, so its dark colour shows wherever the canvas leaves room around
  // itself.
  ui::Div layer = kit_cover().bg(ui::rgb(0x070707)).child(std::move(canvas));
  if (room_kit.overlays) {
    const std::string title = room_kit.shown ? room_kit.shown->title() : std::string("Plain");
    // Belongs to the layer and not to the canvas, so it keeps its corner of the stage whatever the
    // canvas's size and isn't clipped by it. The radius of 11 is half the height of 22, which
    // rounds the ends fully.
    layer.child(ui::div()
                    .absolute()
                    .left(14)
                    .bottom(12)
                    .h(22)
                    .padding_x(8)
                    .flex()
                    .flex_row()
                    .items_center()
                    .rounded(11)
                    .bg(ui::rgba(0x0A0A0ACC))
                    .text_size(10.5f)
                    .text_colour(ui::rgb(0x8A8A8A))
                    .child(ui::text(fmt::format("{} \u00B7 preview only, not recorded", title)).no_wrap()));
  }
  // Together with the early return, this sets the line on each call, so the dump tells of the
  // latest one.
  room_kit.drawn = preview->description;
  return ui::AnyElement(std::move(layer));
}

}  // namespace corvelin::app::editor
