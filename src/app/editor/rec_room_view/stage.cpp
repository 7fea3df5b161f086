// The Recording room's stage: the live screen and camera (or the camera alone, or a hint to pick one), the
// framing guides, the format and prompter chips, the band of the prompter's next words while a take rolls,
// and the REC chip or the 3-2-1 count-down over it. Drawn anew every frame; it only marks the preview
// pictures it drew and notes how long they took to reach the screen.

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/widgets/named_mark.h"
#include "app/prompter/prompter_summary.h"
#include "app/record/room_dump.h"
#include "app/record/stage_layout.h"
#include "app/shell/fonts.h"
#include "app/shell/model/motion.h"
#include "media/playback/clock.h"
#include "ui/core/host_clock.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/colour.h"
#include "ui/widgets/animation.h"

namespace corvelin::app::editor {
namespace {

using record::Phase;

constexpr std::uint32_t kGuide = 0xFFFFFF33;

// The delay of a picture's first draw, noted once: a picture drawn again notes nothing.
void note_drawn(Picture& picture, record::Latency& latency) {
  if (picture.shown != Drawn::fresh) return;
  picture.shown = Drawn::drawn;
  latency.note(::corvelin::playback::host_now() - picture.taken_at);
}

ui::Div layer() { return ui::div().absolute().inset(0); }

ui::Div waiting(std::string text) {
  return layer()
      .flex()
      .flex_row()
      .items_center()
      .justify_center()
      .text_size(12)
      .text_colour(ui::rgb(0x8A8A8A))
      .child(ui::text(std::move(text)));
}

ui::Div content_layer(Editor& e, float width, float height) {
  LiveState& live = e.live_state;
  const bool screen = live.shown.screen_preview != nullptr;
  const bool camera = live.shown.camera_preview != nullptr;
  if (camera && !screen) {
    ui::Div out = layer();
    if (live.camera_picture && live.camera_picture->image) {
      note_drawn(*live.camera_picture, live.camera_latency);
      out.child(layer().child(ui::img(live.camera_picture->image).object_fit(ui::ObjectFit::cover).size_full()));
    } else {
      out.child(waiting("Starting the camera\u2026"));
    }
    out.child(layer().child(named_mark("rec-preview-camera", e.marks)));
    return out;
  }
  if (!screen) {
    return layer()
        .flex()
        .flex_col()
        .items_center()
        .justify_center()
        .gap(14)
        .text_size(13)
        .text_colour(ui::rgb(0x8A8A8A))
        .child(controls::icon("icons/camera.svg", ui::rgb(0x8A8A8A)).size(20))
        .child(ui::text("Pick a camera or a screen to fill the stage"));
  }
  ui::Div out = layer();
  ui::Div shown = layer()
                      .bg(ui::rgb(0x151515))
                      .flex()
                      .flex_row()
                      .items_center()
                      .justify_center()
                      .text_size(12)
                      .text_colour(ui::rgb(0x8A8A8A));
  if (live.screen_picture && live.screen_picture->image) {
    note_drawn(*live.screen_picture, live.screen_latency);
    shown.child(ui::img(live.screen_picture->image).object_fit(ui::ObjectFit::contain).size_full());
  } else {
    shown.child(ui::text("Starting the screen\u2026"));
  }
  shown.child(named_mark("rec-preview-screen", e.marks));
  out.child(std::move(shown));
  if (camera) {
    const record::Bubble b = record::stage_bubble(width, height);
    ui::Div bubble = ui::div()
                         .absolute()
                         .right(b.right)
                         .bottom(b.bottom)
                         .w(b.side)
                         .h(b.side)
                         .rounded(9999)
                         .overflow_hidden()
                         .bg(ui::rgb(0x111111))
                         .shadow({ui::BoxShadow{ui::rgb(0x111111), {}, 0, 3, false},
                                  ui::BoxShadow{ui::rgba(0x000000AA), {0, 10}, 30, 0, false}});
    if (live.camera_picture && live.camera_picture->image) {
      note_drawn(*live.camera_picture, live.camera_latency);
      bubble.child(ui::img(live.camera_picture->image).object_fit(ui::ObjectFit::cover).size_full().rounded(9999));
    }
    bubble.child(named_mark("rec-preview-camera", e.marks));
    out.child(std::move(bubble));
  }
  return out;
}

ui::Div guides(float width, float height) {
  const ui::Hsla colour = ui::rgba(kGuide);
  return layer()
      .id("rec-guides-shown")
      .child(ui::div().absolute().top(0).bottom(0).left(width / 3).w(1).bg(colour))
      .child(ui::div().absolute().top(0).bottom(0).left(2 * width / 3).w(1).bg(colour))
      .child(ui::div().absolute().left(0).right(0).top(height / 3).h(1).bg(colour))
      .child(ui::div().absolute().left(0).right(0).top(2 * height / 3).h(1).bg(colour))
      .child(ui::div()
                 .absolute()
                 .top(height * 0.05f)
                 .left(width * 0.05f)
                 .w(width * 0.9f)
                 .h(height * 0.9f)
                 .rounded(4)
                 .border(1)
                 .border_dashed()
                 .border_colour(colour));
}

ui::Div stage_chip(ui::Text text) {
  return ui::div()
      .absolute()
      .flex()
      .flex_row()
      .items_center()
      .h(24)
      .padding_x(9)
      .gap(6)
      .rounded(12)
      .bg(ui::rgba(0x0A0A0ACC))
      .border(1)
      .border_colour(ui::rgba(0xFFFFFF14))
      .text_size(11)
      .text_colour(ui::rgb(0xD4D4D4))
      .child(std::move(text));
}

ui::Hsla opaque(const ui::Hsla& colour, float alpha) {
  ui::Hsla out = colour;
  out.a = alpha;
  return out;
}

ui::Div band(std::string words, float width, float height) {
  const float band_height = height * 0.34f;
  return ui::div()
      .id("rec-band")
      .absolute()
      .left(0)
      .right(0)
      .bottom(0)
      .h(band_height)
      .overflow_hidden()
      .bg(ui::rgba(0x070707F0))
      .child(ui::div().absolute().left(0).right(0).h(1).top(band_height * 0.44f).bg(opaque(ui::rgb(0xE34611), 0.6f)))
      .child(ui::div()
                 .absolute()
                 .left(width * 0.12f)
                 .right(width * 0.12f)
                 .top(band_height * 0.44f - 12)
                 .text_size(record::band_font_size(height))
                 .line_height(record::band_font_size(height) * 1.35f)
                 .text_colour(ui::rgb(0xEDEDED))
                 .child(ui::text(std::move(words))));
}

ui::AnyElement rec_chip(const Editor& e) {
  const bool paused = e.record.recorder && e.record.recorder->state().paused;
  const std::optional<double> elapsed = e.record.recorder ? e.record.recorder->elapsed() : std::nullopt;
  ui::Div chip =
      ui::div()
          .id("rec-chip")
          .relative()
          .flex()
          .flex_row()
          .items_center()
          .h(28)
          .padding_x(12)
          .gap(8)
          .rounded(14)
          .bg(ui::rgb(paused ? 0x383838 : 0xE34611))
          .text_colour(ui::rgb(0xFFFFFF))
          .font_weight(600)
          .text_size(12)
          .child(ui::div().w(8).h(8).rounded(9999).bg(ui::rgb(0xFFFFFF)))
          .child(ui::text(record::rec_chip_text(paused, elapsed)).font_family(std::string(fonts::kMonospaceFamily)))
          .child(named_mark("rec-chip", e.marks));
  const bool reduced = motion::reduce_motion();
  ui::Animation entrance(std::chrono::duration<double>(reduced ? motion::kReducedEntrance : motion::kEntrance).count());
  if (!reduced) entrance = std::move(entrance).with_easing(motion::ease_out_quad);
  auto shown = ui::with_animation(
      ui::ElementId("rec-chip-in"), std::move(chip), std::move(entrance),
      [reduced](ui::Div&& c, float t) { return std::move(c).opacity(t).top(reduced ? 0.0f : -8 * (1 - t)); });
  return ui::AnyElement(ui::div().absolute().top(14).left(0).right(0).flex().flex_row().justify_center().child(
      ui::AnyElement(std::move(shown))));
}

ui::Div countdown(Editor& e, std::uint32_t digit, float height, ui::Context<Editor>& cx) {
  ui::Div cancel = controls::secondary_button("rec-cancel", "Cancel", std::nullopt);
  cancel.relative()
      .child(ui::text("esc")
                 .font_family(std::string(fonts::kMonospaceFamily))
                 .text_size(10.5f)
                 .text_colour(ui::rgb(0x8A8A8A)))
      .child(named_mark("rec-cancel", e.marks));
  cancel.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    if (ed.record.phase == Phase::counting) ed.record_stop(c);
  }));
  return layer()
      .id("rec-countdown")
      .flex()
      .flex_col()
      .items_center()
      .justify_center()
      .gap(14)
      .bg(ui::rgba(0x0A0A0AB3))
      .child(ui::text(fmt::format("{}", digit))
                 .text_size(record::count_digit_size(height))
                 .font_weight(700)
                 .text_colour(ui::rgb(0xFFFFFF)))
      .child(std::move(cancel))
      .child(named_mark("rec-countdown", e.marks));
}

}  // namespace

std::optional<std::string> Editor::rec_prompter_words(std::size_t count) const {
  const std::optional<prompter::PrompterScript> script = prompter_script();
  if (!script) return std::nullopt;
  std::string text;
  for (const std::string& chapter : script->chapters) {
    if (!text.empty()) text += '\n';
    text += chapter;
  }
  std::optional<record::ReadingAt> at;
  if (const auto& reported = prompter.room.state) at = record::ReadingAt{reported->word, reported->progress};
  return record::prompter_words(text, at, count);
}

ui::AnyElement Editor::rec_stage(float width, float height, ui::Context<Editor>& cx) {
  const bool rolling = record.phase == Phase::rolling;
  const Shown& shown = live_state.shown;
  const bool screen = shown.screen_preview != nullptr;
  const bool camera = shown.camera_preview != nullptr;
  std::optional<record::CameraFormat> camera_format;
  if (shown.facts && shown.facts->camera) {
    const auto& c = *shown.facts->camera;
    camera_format = record::CameraFormat{c.size.width, c.size.height, c.rate.numerator, c.rate.denominator};
  }
  const std::optional<std::string> format = record::format_line(screen, shown.screen_size, camera, camera_format);
  const std::optional<std::uint32_t> digit =
      record.phase == Phase::counting ? record::count_digit(record.count_started, ui::host_now()) : std::nullopt;
  const bool prompting = prompter.room.running();
  std::optional<std::string> words;
  if (rolling && prompting) words = rec_prompter_words(60);

  ui::Div stage =
      ui::div()
          .id("rec-stage")
          .relative()
          .w(width)
          .h(height)
          .flex_none()
          .rounded(14)
          .overflow_hidden()
          .bg(ui::rgb(0x070707))
          .shadow({ui::BoxShadow{ui::rgb(rolling ? 0xE34611 : 0x222222), {}, 0, rolling ? 2.0f : 1.0f, false}})
          .child(named_mark("rec-stage", marks));
  const std::uint8_t arrangement = screen ? (camera ? 1 : 0) : (camera ? 2 : 4);
  if (std::optional<ui::AnyElement> kit = room_kit_stage(arrangement, width, height)) {
    stage.child(std::move(*kit));
  } else {
    stage.child(content_layer(*this, width, height));
  }
  if (rec_room.guides) stage.child(guides(width, height));
  if (format) {
    stage.child(stage_chip(ui::text(*format).font_family(std::string(fonts::kMonospaceFamily))).top(14).left(14));
  }
  if (prompting) {
    const std::string output = prompter::output_label(prompter.settings, prompter.screens);
    stage.child(stage_chip(ui::text(fmt::format("Devovoru \u00B7 {}", output)))
                    .top(14)
                    .right(14)
                    .child(ui::div().w(6).h(6).rounded(9999).bg(ui::rgb(0x2FD17A))));
  }
  if (words) stage.child(band(std::move(*words), width, height));
  if (rolling) {
    stage.child(rec_chip(*this));
  } else if (digit) {
    stage.child(countdown(*this, *digit, height, cx));
  }
  return ui::AnyElement(std::move(stage));
}

}  // namespace corvelin::app::editor
