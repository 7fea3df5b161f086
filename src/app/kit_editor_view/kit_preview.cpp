// The kit sheet's live preview, drawn from ordinary elements on every frame out of the kit as edited: a
// sample frame (the backdrop's fill, the screen, the camera bubble, a name plate that slides and fades in
// after Replay, a caption line) and a sample section card, with a note that the renderer draws none of it.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/controls/named_mark.h"
#include "app/kit_editor/brands.h"
#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/kit_rows.h"
#include "app/kit_editor/kit_section_rules.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/style/background.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {
namespace {

using kit_editor::FrameFill;
using kit_editor::PreviewSize;

// Text in the kit's family; in the interface's own when the kit names none.
ui::Text kit_text(std::string words, const std::string& family, float size, ui::Hsla colour) {
  // The words are moved into the element, while the family stays a reference and is only read
  // during this call.
  ui::Text text = ui::text(std::move(words)).text_size(size).text_colour(colour);
  if (!family.empty()) text.font_family(family);
  return text;
}

// Builds the frame back to front: fill, screen, bubble, name plate, caption. Later children lie
// over earlier ones, so the order of the child() calls is the stacking order. Offsets are taken
// from the frame's own size, so the sample follows the kit's aspect. Only the name plate uses
// progress; the other layers look the same throughout a replay.
ui::Div sample_frame(const kit_editor::KitEditor& sheet, const KitDraft& draft, double progress) {
  const PreviewSize frame = kit_editor::preview_frame(sheet.aspect());
  const std::string background = kit_editor::token_text(draft.tokens, "brand.background");
  const auto [kind, value] = sheet.backdrop();
  const FrameFill fill = kit_editor::frame_fill(kind, value, background);
  const ui::Hsla accent = rgba_of(kit_editor::token_text(draft.tokens, "brand.accent"));
  const ui::Hsla text = rgba_of(kit_editor::token_text(draft.tokens, "brand.text"));
  const std::string heading = sheet.font("heading");
  const std::string body = sheet.font("body");

  ui::Div box = ui::div().relative().flex_none().w(frame.width).h(frame.height).rounded(8).overflow_hidden();
  // A solid fill is carried in fill.from alone; fill.to is read only when the fill is a gradient.
  if (fill.gradient) {
    box.bg(ui::linear_gradient(180, {ui::rgb(fill.from), 0}, {ui::rgb(fill.to), 1}));
  } else {
    box.bg(ui::rgb(fill.from));
  }
  // The screen is centred by its numbers: 0.08 + 0.84 + 0.08 = 1 on both axes. A frame 200 wide
  // gets a screen 168 wide with 16 left free at each side.
  box.child(ui::div()
                .absolute()
                .left(0.08f * frame.width)
                .top(0.08f * frame.height)
                .w(0.84f * frame.width)
                .h(0.84f * frame.height)
                .rounded(5)
                .bg(ui::rgb(0x2C2F34)));
  // A hidden bubble still has a shape and a place in the kit, so visibility has to be tested
  // before the box is worked out and drawn.
  const LayoutBubble bubble = sheet.bubble();
  if (bubble.visible) {
    const kit_editor::BubbleBox b = kit_editor::bubble_box(bubble, frame);
    box.child(ui::div()
                  .absolute()
                  .left(b.left)
                  .top(b.top)
                  .w(b.width)
                  .h(b.height)
                  .rounded(b.radius)
                  .bg(ui::rgb(0x5A6068))
                  .border(1)
                  .border_colour(ui::rgba(0xFFFFFF40)));
  }
  // One progress value drives both the slide and the fade, so they end together. At 0 the plate is
  // still in the tree but fully transparent, and at 1 it is opaque.
  box.child(ui::div()
                .absolute()
                .left(kit_editor::plate_left(frame.width, progress))
                .top(0.62f * frame.height)
                .opacity(static_cast<float>(progress))
                .flex()
                .flex_row()
                .child(ui::div().flex_none().w(4).bg(accent))
                .child(ui::div()
                           .padding_x(7)
                           .padding_y(3)
                           .bg(rgba_of(kit_editor::token_text(draft.tokens, "brand.surface")))
                           .child(kit_text("Your Name", heading, 12, text))));
  // An empty optional means the kit has captions switched off, and the frame then has no caption
  // line.
  if (const std::optional<KitCaptionStyle> captions = sheet.captions()) {
    const float size = kit_editor::caption_font_size(captions->fontScale);
    // The family is looked for in two steps, captions and then body. If both are empty, kit_text
    // leaves the interface's own font in place.
    std::string family = sheet.font("captions");
    if (family.empty()) family = body;
    ui::Div words = ui::div().flex().flex_row().padding_x(5).rounded(3);
    if (kit_editor::caption_filled(captions->preset)) words.bg(ui::rgba(0x000000B0));
    // Only the last word takes the accent. With a preset that doesn't highlight, both pieces are
    // white and read as one plain line.
    const ui::Hsla word = kit_editor::caption_highlighted(captions->preset) ? accent : ui::rgb(0xFFFFFF);
    words.child(kit_text("words in the ", family, size, ui::rgb(0xFFFFFF)).font_weight(600))
        .child(kit_text("caption", family, size, word).font_weight(600));
    // The position is a fraction of the frame's height, and the line is raised by one font size
    // from there. With a height of 300, a position of 0.88 and a size of 14, top is 264 - 14 =
    // 250. A position that is NaN or infinite is replaced by 0.88, so it can't reach the layout.
    const float top =
        static_cast<float>(frame.height *
                           (std::isfinite(captions->verticalPosition) ? captions->verticalPosition : 0.88)) -
        size;
    // The row spans the whole frame, so the caption is centred whatever its width; the filled
    // background belongs to the inner element and hugs the words.
    box.child(
        ui::div().absolute().left(0).right(0).top(top).flex().flex_row().justify_center().child(std::move(words)));
  }
  return box;
}

// Takes its width from the same preview_frame as the sample frame, so the two line up in the
// column. The three stripes at the left edge touch without overlapping: 0 to 10, 10 to 16 and 16
// to 20. The words start at 34.
ui::Div sample_card(const kit_editor::KitEditor& sheet, const KitDraft& draft) {
  const PreviewSize frame = kit_editor::preview_frame(sheet.aspect());
  const ui::Hsla accent = rgba_of(kit_editor::token_text(draft.tokens, "brand.accent"));
  const ui::Hsla text = rgba_of(kit_editor::token_text(draft.tokens, "brand.text"));
  const std::vector<std::pair<std::string, std::string>> made = sheet.made_colours();
  // The kit may have fewer than two made colours. An index past the end hands rgba_of an empty
  // string instead of reading outside the vector.
  const auto made_colour = [&](std::size_t i) { return rgba_of(i < made.size() ? made[i].second : std::string()); };
  const std::string heading = sheet.font("heading");
  return ui::div()
      .relative()
      .flex_none()
      .w(frame.width)
      .h(0.52f * frame.height)
      .rounded(8)
      .overflow_hidden()
      .bg(rgba_of(kit_editor::token_text(draft.tokens, "brand.background")))
      .child(ui::div().absolute().left(0).top(0).bottom(0).w(10).bg(accent))
      .child(ui::div().absolute().left(10).top(0).bottom(0).w(6).bg(made_colour(0)))
      .child(ui::div().absolute().left(16).top(0).bottom(0).w(4).bg(made_colour(1)))
      .child(ui::div()
                 .absolute()
                 .left(34)
                 .top(16)
                 .flex()
                 .flex_col()
                 .gap(2)
                 .child(kit_text("01", heading, 26, accent))
                 .child(kit_text("Section title", heading, 18, text))
                 .child(ui::div().opacity(0.75f).child(
                     kit_text("What this part is about", sheet.font("body"), 10, text))));
}

}  // namespace

// Works out the animation once per draw and passes only its progress to the sample frame. While
// the motion runs, each draw asks for the next one, so the animation continues without a timer and
// the requests stop when it ends.
std::vector<ui::AnyElement> KitEditorView::kit_preview(const kit_editor::KitEditor& sheet, ui::Window& window,
                                                       KitEditorHost& host) {
  const KitDraft draft = sheet.current();
  // motion_started is an optional that stays empty until Replay is pressed, and it is handed on as
  // it is. The time comes from the app's dispatcher, the clock the tests advance by hand.
  const kit_editor::MotionFrame motion =
      kit_editor::motion_frame(kit_editor::token_text(draft.tokens, "motion.ease"),
                               kit_editor::motion_speed(kit_editor::token_text(draft.tokens, "motion.speed")),
                               brands.motion_started, host.app().dispatcher().now());
  // The last frame asked for is drawn at or after the end, so the plate comes to rest once.
  if (motion.running) window.request_animation_frame();
  // The list holds a single element, with the label, both samples and the note inside it. It is
  // positioned so that the mark covers the whole preview.
  std::vector<ui::AnyElement> column;
  column.emplace_back(
      ui::div()
          .relative()
          .flex()
          .flex_col()
          .gap(10)
          .child(controls::named_mark("kit-preview", host.marks()))
          .child(ui::text("Preview").text_size(12).text_colour(ui::rgb(0xEDEDED)))
          .child(sample_frame(sheet, draft, motion.progress))
          .child(sample_card(sheet, draft))
          .child(small_label("Drawn here, not by the renderer: Apply shows the kit on the project in the viewer.")));
  return column;
}

}  // namespace corvelin::app::kit_editor_view
