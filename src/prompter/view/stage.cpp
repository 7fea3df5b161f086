/*
 * Turns the model, a cached text layout and one frame's figures into an element tree, keeping no
 * state between calls. build_stage appends its layers in paint order, so moving a block changes
 * what covers what, and the mirror flip has to stay last because it reverses pixels already
 * painted. Script, arrow cue, scan lines and flip are canvas callbacks that run at paint time,
 * after the builder has returned, so what they use is captured by value. stage_input repeats just
 * the count-down through the same helper, which keeps the invisible button where the drawn one is.
 */
#include "prompter/view/stage.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "prompter/styling/lay_out.h"
#include "prompter/view/font_names.h"
#include "ui/elements/canvas.h"
#include "ui/elements/styled_element.h"
#include "ui/elements/text_element.h"
#include "ui/paint/painter.h"
#include "ui/paint/path.h"

namespace corvelin::prompter {
namespace {

ui::Hsla at_alpha(ui::Hsla c, double a) {
  const float clamped = std::isnan(a) ? 0.0f : static_cast<float>(std::clamp(a, 0.0, 1.0));
  c.a *= clamped;
  return c;
}

// How the chip shows one voice state. The opacity applies to the dot alone; the label is drawn at
// one fixed strength.
struct ChipState {
  const char* label;
  std::uint32_t dot;
  float opacity;
};
// Indexed by the numeric value of VoiceSyncState, so the order here must follow that enum. The
// last entry also serves any value past the end of the table, which is why the error entry has to
// stay last.
constexpr ChipState kChipStates[] = {
    {"OFF", 0x868B91, 1.0f},       {"PREPARING", 0x75CFFF, 0.55f}, {"READY", 0x868B91, 1.0f},
    {"LISTENING", 0x75CFFF, 1.0f}, {"TRACKING", 0x00D974, 1.0f},   {"HOLDING", 0xD9A05B, 1.0f},
    {"LOST", 0xFF6057, 1.0f},      {"ERROR", 0xFF6057, 1.0f},
};

// Both conditions are needed: a voice state left at tracking while voice follow is off must
// neither dim the cue nor mark a word.
bool tracking(const PrompterModel& m) { return m.voice_on && m.voice_state == VoiceSyncState::tracking; }

// Absolute positioning takes the element out of the flow, so it fills its parent without pushing
// the other layers about.
ui::AnyElement covering(ui::Div div) { return ui::AnyElement(std::move(div).absolute().inset(0)); }

ui::Div piece(float x, float y, float w, float h, ui::Hsla colour) {
  return ui::div().absolute().left(x).top(y).w(w).h(h).bg(colour);
}

ui::AnyElement reading_cue(const PrompterModel& m, float W, float H) {
  const PrompterLook& look = m.look;
  const float y = static_cast<float>(look.cuePosition * H);
  const float w = static_cast<float>(look.cueWidth * W);
  const float x = (W - w) / 2;
  const float t = static_cast<float>(look.cueThickness);
  const ui::Hsla c = reading_cue_colour(m);
  const ui::Hsla fill = at_alpha(c, look.cueOpacity);
  ui::Div layer = ui::div().absolute().inset(0);
  // The confidence dims the whole layer on top of the cue's own opacity, and the floor of 0.35
  // keeps the cue visible when the voice match is poor: 0.1 draws at 0.35, 0.9 at 0.9. Outside
  // tracking the confidence is ignored.
  layer.opacity(tracking(m) ? static_cast<float>(std::max(m.voice_confidence, 0.35)) : 1.0f);
  switch (look.cueStyle) {
    // Half the thickness is taken off so that the bar straddles `y`: 4 thick at y 100 covers 98 to
    // 102.
    case CueStyle::line: layer.child(piece(x, y - t / 2, w, t, fill)); break;
    case CueStyle::bracket:
      // Two uprights 40 high, each with two arms 10 long pointing inwards. The arms are centred on
      // the ends of the upright, so with y 100 and thickness 4 they cover 78 to 82 and 118 to 122.
      layer.child(piece(x, y - 20, t, 40, fill))
          .child(piece(x, y - 20 - t / 2, 10, t, fill))
          .child(piece(x, y + 20 - t / 2, 10, t, fill))
          .child(piece(x + w - t, y - 20, t, 40, fill))
          .child(piece(x + w - 10, y - 20 - t / 2, 10, t, fill))
          .child(piece(x + w - 10, y + 20 - t / 2, 10, t, fill));
      break;
    case CueStyle::arrow:
      // A triangle 12 wide and 24 high against the left edge, its tip pointing right at `y`; cue
      // width and thickness play no part. The path is in the painter's coordinates, hence the
      // bounds' origin added to each point.
      layer.child(ui::canvas([y, fill](const ui::Bounds& b, ui::PaintContext& cx) {
                    ui::Path path;
                    path.move_to({b.origin.x, b.origin.y + y - 12})
                        .line_to({b.origin.x + 12, b.origin.y + y})
                        .line_to({b.origin.x, b.origin.y + y + 12})
                        .close();
                    cx.painter().fill_path(path, ui::solid(fill));
                  })
                      .absolute()
                      .inset(0));
      break;
    // A band 60 high behind the text, at 15% of the cue's opacity so that the words stay readable:
    // an opacity of 0.8 fills at 0.12.
    case CueStyle::region: layer.child(piece(x, y - 30, w, 60, at_alpha(c, look.cueOpacity * 0.15))); break;
  }
  return ui::AnyElement(std::move(layer));
}

// Flips everything drawn so far inside the bounds from left to right: the beam-splitter's mirror.
void flip_pixels(const ui::Bounds& bounds, ui::PaintContext& cx) {
  // Works on the pixels of the paint target and not on elements, so it affects just what was
  // painted before it. Element positions, and with them hit testing, stay unflipped.
  ui::Painter& painter = cx.painter();
  // The bounds are in layout units and the target in device pixels: at scale 2 a width of 400
  // becomes 800 pixels. The intersection keeps the row pointers below inside the bitmap when the
  // bounds reach past it.
  const ui::PixelRect area = ui::snap_to_pixels(bounds, painter.scale())
                                 .intersect(ui::PixelRect{0, 0, painter.target().width, painter.target().height});
  if (area.empty()) return;
  for (int y = area.y0; y < area.y1; ++y) {
    std::uint32_t* row = painter.target().row(y);
    // x1 is exclusive, as std::reverse expects of its end pointer.
    std::reverse(row + area.x0, row + area.x1);
  }
}

// The count-down over the stage: its number and the button that cancels it. Not `drawn`, it is laid out
// the same but paints nothing, so a stage composited as a picture can still take the button's press.
ui::AnyElement countdown_layer(const Countdown& countdown, const std::function<void(ui::Window&)>& on_cancel,
                               bool drawn) {
  // Undrawn colours keep their hue and lose their alpha, so border, text and sizes still go
  // through layout exactly as in the drawn version.
  const auto shown = [drawn](ui::Hsla c) { return drawn ? c : at_alpha(c, 0); };
  ui::Div button = ui::div()
                       .id("cancel-countdown")
                       .h(44)
                       .padding_x(16)
                       .flex()
                       .flex_row()
                       .items_center()
                       .rounded(22)
                       .text_size(15)
                       .font_family("Funnel Display")
                       .border(1)
                       .border_colour(shown(ui::hsla(0, 0, 1, 0.2f)))
                       .text_colour(shown(ui::hsla(0, 0, 1, 0.92f)))
                       .child(ui::text("\u00D7  Cancel countdown"));
  // A background takes no part in layout, so the undrawn version can leave it out altogether.
  if (drawn) button.bg(ui::hsla(0, 0, 1, 0.12f));
  // Calling an empty std::function throws, so without a callback the button gets no handler. The
  // callback is copied into the handler because the element outlives this call's reference to it.
  if (on_cancel) {
    button.on_mouse_down(ui::MouseButton::left,
                         [cancel = on_cancel](const ui::MouseDownEvent&, ui::Window& w) { cancel(w); });
  }
  ui::Div layer = ui::div().flex().flex_col().items_center().justify_center().gap(24);
  if (drawn) layer.bg(ui::hsla(0, 0, 0, 0.7f));
  layer
      .child(ui::text(fmt::format("{}", countdown.left))
                 .text_size(120)
                 .font_weight(700)
                 .text_colour(shown(ui::hsla(0, 0, 1, 1))))
      .child(std::move(button));
  return covering(std::move(layer));
}

}  // namespace

// Anything but capture with side by side or picture in picture keeps the whole window. Callers
// that build the text layout need this same rectangle, since wrapping depends on its width.
Rect script_area(const OverlaySettings& overlay, bool mirror, float width, float height) {
  const double W = width;
  const double H = height;
  Rect area{0, 0, W, H};
  if (overlay.mode == OverlayMode::capture && overlay.layout == OverlayLayout::sideBySide) {
    // With a width of 1000 and a split of 0.3 the column is 300 wide, starting at 700 on the right
    // or at 0 on the left.
    area.width = overlay.splitPosition * W;
    area.x = overlay.scriptSide == ScriptSide::right ? W - area.width : 0;
  } else if (overlay.mode == OverlayMode::capture && overlay.layout == OverlayLayout::pip) {
    // A box in the bottom right corner, 20 in from both edges: in a window of 1000 by 600 it is
    // 350 by 240 at (630, 340).
    area.width = 0.35 * W;
    area.height = 0.4 * H;
    area.x = W - area.width - 20;
    area.y = H - area.height - 20;
  }
  // Places the rectangle where the later flip will carry it back to the side asked for. The box at
  // 630 with width 350 moves to 1000 - 630 - 350 = 20; a full-width area stays at 0.
  if (mirror) area.x = W - area.x - area.width;
  return area;
}

// The kit's colours count all together or not at all: one that can't be read sends the stage back
// to `background`. Entry 0 is the background, and its own alpha is dropped, since transparency is
// applied later from the overlay settings.
ui::Hsla stage_colour(const PrompterModel& model, std::uint32_t background) {
  if (model.colours) {
    if (const auto rgb = PrompterColours::rgb(*model.colours)) {
      const RGBA& bg = (*rgb)[0];
      return opaque(Rgb{bg.r, bg.g, bg.b});
    }
  }
  return ui::rgb(background);
}

ui::Hsla reading_cue_colour(const PrompterModel& model) {
  // The parsed colours serve just as a gate here, so the cue and the stage switch to the kit under
  // the same condition; the accent itself goes through cue_rgb.
  if (model.colours && PrompterColours::rgb(*model.colours)) return opaque(cue_rgb(model.colours->accent));
  return opaque(cue_rgb(model.look));
}

// The index is passed on unchecked; paint_text treats one that is negative or past the last word
// as no word at all.
std::optional<std::int64_t> spoken_word(const PrompterModel& model) {
  if (model.highlight && tracking(model)) return model.voice_spoken;
  return std::nullopt;
}

ui::AnyElement flat_stage(ui::Hsla colour) { return ui::AnyElement(ui::div().id("prompter").size_full().bg(colour)); }

// The model must not be null here, while the layout and both callbacks may be empty.
ui::AnyElement build_stage(const StageInput& in) {
  const PrompterModel& m = *in.model;
  const PrompterLook& look = m.look;
  const OverlaySettings& overlay = m.overlay;
  const float W = in.width;
  const float H = in.height;
  const ui::Hsla stage = stage_colour(m, in.background);

  ui::Div root = ui::div().id("prompter").size_full().overflow_hidden().relative();
  switch (overlay.mode) {
    case OverlayMode::off: root.bg(stage); break;
    case OverlayMode::transparent: root.bg(at_alpha(stage, overlay.bgOpacity)); break;
    // Fully clear, so that captured video behind the stage shows through.
    case OverlayMode::capture: root.bg(ui::hsla(0, 0, 0, 0)); break;
  }
  if (in.on_wheel) root.on_scroll_wheel(in.on_wheel);

  // 1. The script, or what to do without one.
  if (!m.chapters.empty() && in.layout) {
    // The same rectangle the layout was built for; a different one here would clip or misplace
    // lines already wrapped.
    const Rect area = script_area(overlay, look.mirror, W, H);
    float opacity = 1.0f;
    if (overlay.mode == OverlayMode::transparent) opacity = static_cast<float>(overlay.textOpacity);
    if (overlay.mode == OverlayMode::capture) opacity = static_cast<float>(overlay.scriptOpacity);
    // Only the side by side column fades towards the video; without a value paint_text draws each
    // row at full strength.
    std::optional<Fade> fade;
    if (overlay.mode == OverlayMode::capture && overlay.layout == OverlayLayout::sideBySide) {
      fade = Fade{overlay, area, look.mirror};
    }
    const std::optional<std::int64_t> spoken = spoken_word(m);
    const float offset = static_cast<float>(m.offset);
    // The container clips to the script's rectangle, and the canvas filling it gives paint_text
    // that rectangle as its bounds.
    ui::Div script = ui::div()
                         .absolute()
                         .left(static_cast<float>(area.x))
                         .top(static_cast<float>(area.y))
                         .w(static_cast<float>(area.width))
                         .h(static_cast<float>(area.height))
                         .overflow_hidden()
                         .opacity(opacity);
    if (overlay.mode == OverlayMode::capture && overlay.layout == OverlayLayout::pip) {
      script.bg(ui::hsla(0, 0, 0, 0.7f)).rounded(12);
    }
    // Capturing the shared pointer keeps the layout alive until painting, even if the caller swaps
    // in a new one first.
    script.child(ui::canvas([layout = in.layout, fade, spoken, offset](const ui::Bounds& b, ui::PaintContext& cx) {
                   paint_text(*layout, b, fade, spoken, offset, cx.painter());
                 })
                     .absolute()
                     .inset(0));
    root.child(std::move(script));
  } else if (m.chapters.empty()) {
    // Shown only when there are no chapters. Chapters without a layout draw neither script nor
    // message, so a missing layout never claims that no script is loaded.
    root.child(covering(
        ui::div()
            .flex()
            .flex_col()
            .items_center()
            .justify_center()
            .gap(12)
            .child(ui::text("No script loaded").text_size(32).text_colour(ui::hsla(0, 0, 1, 0.5f)))
            .child(ui::text("Choose one in the Recording room").text_size(20).text_colour(ui::hsla(0, 0, 1, 0.35f)))));
  }

  // 2. The reading cue.
  if (look.cueEnabled) root.child(reading_cue(m, W, H));

  // 3. Edge fades.
  if (look.edgeBlurEnabled) {
    const float e = static_cast<float>(look.edgeBlurHeight * H);
    // With the overlay off the stage is opaque and so is the band; otherwise it takes the
    // background opacity, to match how strongly the stage colour is meant to show.
    const ui::Hsla band = overlay.mode == OverlayMode::off ? stage : at_alpha(stage, overlay.bgOpacity);
    // The same hue at zero alpha, so the gradient changes in strength and not in colour.
    const ui::Hsla clear = at_alpha(band, 0);
    // Both gradients run downwards, so the bottom one has its stops swapped to be densest at the
    // window's edge. With H 200 and a height of 0.25 each is 50 high.
    root.child(ui::div().absolute().top(0).left(0).right(0).h(e).bg(
                   ui::linear_gradient(180, ui::ColourStop{band, 0}, ui::ColourStop{clear, 1})))
        .child(ui::div().absolute().bottom(0).left(0).right(0).h(e).bg(
            ui::linear_gradient(180, ui::ColourStop{clear, 0}, ui::ColourStop{band, 1})));
  }

  // 4. Scan lines.
  if (look.scanlinesEnabled) {
    const std::vector<double> rows = scanline_rows(H, look.scanlinesSpacing);
    const ui::Hsla line = at_alpha(ui::hsla(0, 0, 0, 1), look.scanlinesOpacity);
    root.child(ui::canvas([rows, line](const ui::Bounds& b, ui::PaintContext& cx) {
                 // Rows are offsets from the canvas's top, one unit high each; a spacing of 4
                 // gives 0, 4, 8 and so on.
                 for (const double r : rows) {
                   ui::Quad quad;
                   quad.bounds = {{b.origin.x, b.origin.y + static_cast<float>(r)}, {b.size.width, 1}};
                   quad.background = ui::solid(line);
                   cx.painter().paint_quad(quad);
                 }
               })
                   .absolute()
                   .inset(0));
  }

  // 5. The voice-follow chip.
  if (m.voice_on) {
    // The cast turns a negative value into a huge index, so the one std::min below covers both
    // ends of the range.
    const auto index = static_cast<std::size_t>(m.voice_state);
    const ChipState& chip = kChipStates[std::min(index, std::size(kChipStates) - 1)];
    root.child(ui::div()
                   .absolute()
                   .top(16)
                   .right(16)
                   .flex()
                   .flex_row()
                   .items_center()
                   .padding_y(6)
                   .padding_x(10)
                   .gap(7)
                   .rounded(9999)
                   .bg(ui::hsla(0, 0, 0, 0.62f))
                   .child(ui::div().w(9).h(9).rounded(9999).bg(at_alpha(ui::rgb(chip.dot), chip.opacity)))
                   .child(ui::text(chip.label).text_size(11).font_weight(600).text_colour(ui::hsla(0, 0, 1, 0.9f))));
  }

  // 6. The clocks bar and 7. the progress bar.
  const PrompterState& r = in.report;
  if (look.showClocks) {
    // Growing from a basis of zero, the two spacers share the free width equally whatever the
    // labels measure, which leaves a left, a middle and a right group.
    auto spacer = [] { return ui::div().flex_grow(1).flex_shrink(1).flex_basis(ui::percent(0)); };
    auto label = [](std::string s) { return ui::text(std::move(s)); };
    // The bar's height of 36 is repeated in the progress bar's offset below, and the two must
    // change together. llround has no defined result for values that don't fit, so a rate that
    // isn't finite prints as 0 and others are held within 1e15 first.
    root.child(ui::div()
                   .absolute()
                   .left(0)
                   .right(0)
                   .bottom(0)
                   .h(36)
                   .flex()
                   .flex_row()
                   .items_center()
                   .padding_x(20)
                   .gap(24)
                   .bg(ui::hsla(0, 0, 0, 0.5f))
                   .text_size(13)
                   .font_family(toolkit_family("Menlo"))
                   .text_colour(at_alpha(ui::hsla(0, 0, 1, 1), look.clocksOpacity))
                   .child(label(fmt::format("\u25F7 {}", duration_text(r.elapsed))))
                   .child(label(fmt::format("\u29D7 {}", duration_text(r.remaining))))
                   .child(spacer())
                   .child(label(fmt::format("{} WPM", std::isfinite(r.wpm) ? static_cast<long long>(std::llround(
                                                                                 std::clamp(r.wpm, -1e15, 1e15)))
                                                                           : 0LL)))
                   .child(label(fmt::format("{} words", m.word_count)))
                   .child(spacer())
                   .child(label(speed_text(m.speed / 60)))
                   .child(label(progress_text(r.progress))));
  }
  if (look.showProgressBar) {
    // Checked for finiteness before clamping, because NaN would pass through std::clamp and become
    // the bar's width.
    const double progress = std::isfinite(r.progress) ? std::clamp(r.progress, 0.0, 1.0) : 0.0;
    root.child(ui::div()
                   .absolute()
                   .left(0)
                   .bottom(look.showClocks ? 36.0f : 0.0f)
                   .w(static_cast<float>(W * progress))
                   .h(3)
                   .bg(ui::hsla(0, 0, 1, 0.3f)));
  }

  // 8. The count-down.
  if (m.countdown) root.child(countdown_layer(*m.countdown, in.on_cancel, true));

  // 9. The closed label.
  if (in.app_gone) {
    root.child(
        ui::text("Nimbrello closed").absolute().bottom(12).left(48).text_size(14).text_colour(ui::rgb(kMutedGrey)));
  }

  // The mirror for a beam-splitter flips the whole stage as drawn.
  if (look.mirror) root.child(ui::canvas(flip_pixels).absolute().inset(0));
  return ui::AnyElement(std::move(root));
}

// Its root has the size and positioning of build_stage's root, so the centred button lands in the
// same place. Unlike build_stage it accepts a null model; without a count-down the tree is an
// empty root.
ui::AnyElement stage_input(const StageInput& in) {
  ui::Div root = ui::div().size_full().relative();
  if (in.model && in.model->countdown) root.child(countdown_layer(*in.model->countdown, in.on_cancel, false));
  return ui::AnyElement(std::move(root));
}

}  // namespace corvelin::prompter
