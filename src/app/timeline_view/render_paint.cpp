/*
 * Draws how far a clip's render has got on top of its block. The sweep geometry decides which
 * parts exist; they are painted back to front inside a clip of the block: the veiled and striped
 * rest, glow, moving front, progress bars and the flash. After the clip is popped come the failure
 * outline with its icon and then the chip, which also reports where its action can be clicked.
 * Block and geometry are relative to the origin `o`, which is added at each drawing call.
 */
#include "app/timeline_view/render_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "app/timeline_view/lane_colours.h"
#include "app/timeline_view/primitives.h"

namespace corvelin::app::timeline_view {
namespace {

using drawing::hex;
using drawing::Rect;
using timeline::RenderPhase;

constexpr drawing::Colour kPaintWhite = hex(0xFFFFFF);

Rect moved(const timeline::SweepRect& r, drawing::Pt o) { return Rect{o.x + r.x, o.y + r.y, r.w, r.h}; }

// Needs state.chip to be set, which the caller checks. All text is measured before anything is
// drawn, so a chip that does not fit leaves neither a shape nor an action box.
void paint_chip(drawing::Drawing& d, drawing::Pt o, Rect b, std::string_view clip, const timeline::RenderState& state,
                const PaintInputs& in) {
  const timeline::Chip& chip = *state.chip;
  const float a = chip.alpha;
  const ChipLook look = chip_look(chip.warning, chip.success);
  // The chip keeps 1 px free above and below up to a height of 20: a 14 px block gets 12 px, a 40
  // px block gets 20.
  const double s = std::min(b.h - 2, 20.0);
  const double chip_top = b.y + (b.h - s) / 2;
  const double centre_y = chip_top + s / 2;

  const double icon_width = chip.icon ? 12 : 0;
  const double pad = chip.icon ? 5 : 7;
  const drawing::Colour text_colour = drawing::with_alpha(look.text, look.text.a * a);
  drawing::Line action;
  if (chip.action) {
    action = drawing::label(d, std::string(timeline::chip_label(*chip.action)), drawing::with_alpha(kPaintWhite, a),
                            false, 10.5f);
  }
  const double action_width = action.ok ? action.width : 0;
  const auto text_line = [&](const std::string& text) {
    return text.empty() ? drawing::Line{} : drawing::label(d, text, text_colour, false, 10.5f);
  };
  // Adds up the parts that have a width, 5 px between neighbours, the left padding and 7 px on the
  // right. An icon, 40 px of text and a 25 px action make 12 + 5 + 40 + 25 + 10 + 7 = 99. The
  // cursor steps below must match these figures.
  const auto width_of = [&](const drawing::Line& text) {
    const double text_width = text.ok ? text.width : 0;
    int parts = 0;
    for (const double w : {icon_width, text_width, action_width}) parts += w > 0 ? 1 : 0;
    return icon_width + pad + text_width + action_width + 5.0 * std::max(parts - 1, 0) + 7;
  };
  drawing::Line text = text_line(chip.text);
  double W = width_of(text);
  // The short text is tried once when the full one is too wide; if there is none, or it is too
  // wide as well, the chip is left out.
  if (W > b.w - 4) {
    if (!chip.short_text) return;
    text = text_line(*chip.short_text);
    W = width_of(text);
    if (W > b.w - 4) return;
  }

  const double x = b.x + b.w - 6 - W;
  d.quad(drawing::filled({o.x + x, o.y + chip_top, W, s},
                         drawing::solid(drawing::with_alpha(look.fill, look.fill.a * a)), s / 2, 1,
                         drawing::with_alpha(look.border, look.border.a * a)));
  double cursor = x + pad;
  if (chip.icon == timeline::ChipIcon::CheckMark) {
    d.icon("icons/check.svg", {o.x + cursor, o.y + centre_y - 6, 12, 12}, text_colour);
    // The 12 px icon and the 5 px gap counted in width_of.
    cursor += 17;
  } else if (chip.icon == timeline::ChipIcon::Ring) {
    // A radius of 5 plus half the 2 px stroke fills the same 12 px as the check mark.
    const Ring ring{static_cast<float>(o.x), static_cast<float>(o.y), cursor + 6, centre_y, 5};
    ring(d, hex(0xFFFFFF, 0.15f * a), 2 * std::numbers::pi);
    // std::clamp would let NaN through, so it is turned into 0 first. The test for more than 0 is
    // needed because Ring draws at least one segment.
    const double fraction = std::isnan(state.fraction) ? 0.0 : std::clamp(state.fraction, 0.0, 1.0);
    if (fraction > 0) ring(d, drawing::with_alpha(kPaintWhite, a), fraction * 2 * std::numbers::pi);
    cursor += 17;
  }
  if (text.ok && text.width > 0) {
    d.text(text, {o.x + cursor, o.y + centre_y - 7}, 14);
    cursor += text.width + 5;
  }
  if (chip.action && action.ok) {
    d.text(action, {o.x + cursor, o.y + centre_y - 7}, 14);
    d.quad(drawing::box({o.x + cursor, o.y + centre_y + 6, action.width, 1}, hex(0xFFFFFF, 0.8f * a)));
    // The box is 3 px wider than the words on either side and as high as the chip, so it is easier
    // to hit than the text alone.
    if (in.action_boxes) {
      in.action_boxes->push_back(
          ActionBox{std::string(clip), *chip.action, {o.x + cursor - 3, o.y + chip_top, action.width + 6, s}});
    }
  }
}

}  // namespace

void paint_render_state(drawing::Drawing& d, drawing::Pt o, Rect b, drawing::Colour lane_colour, std::string_view clip,
                        const timeline::RenderState& state, const PaintInputs& in) {
  const timeline::SweepGeometry g = timeline::SweepGeometry::of(state, {b.x, b.y, b.w, b.h});
  d.push_clip({o.x + b.x, o.y + b.y, b.w, b.h});
  if (g.rest) {
    const Rect rest = moved(*g.rest, o);
    const bool failed = state.phase == RenderPhase::Failed;
    const bool stopped = state.phase == RenderPhase::NotRendered;
    d.quad(drawing::box(rest, failed ? hex(0x1A0A07, 0.7f) : hex(0x0A0A0A, stopped ? 0.8f : 0.7f)));
    const drawing::Colour colour =
        failed ? hex(0xE5533A, 0.15f) : (stopped ? hex(0xFFFFFF, 0.035f) : hex(0xFFFFFF, 0.05f));
    // Only queued and rendering stripes march, the queued ones more slowly; in other phases, or
    // with reduced motion, they stand still.
    double phase = 0;
    if (!in.reduce_motion) {
      if (state.phase == RenderPhase::Queued) phase = phase_3_2(in.clock);
      if (state.phase == RenderPhase::Rendering) phase = phase_1_4(in.clock);
    }
    stripes(d, {g.rest->x, g.rest->y, g.rest->w, g.rest->h}, colour, static_cast<float>(phase), static_cast<float>(o.x),
            static_cast<float>(o.y));
  }
  if (g.glow) {
    d.quad(drawing::filled(moved(*g.glow, o), drawing::gradient(90, hex(0xFFFFFF, 0), hex(0xFFFFFF, 0.15f))));
  }
  if (g.front) {
    const double p = pulse(in.clock, in.reduce_motion);
    const double x = o.x + *g.front;
    const auto faded = [&](drawing::Colour c, double alpha) {
      return drawing::with_alpha(c, static_cast<float>(alpha));
    };
    // Three bars 18, 8 and 2 px wide share the front's centre, fainter the wider they are, which
    // gives a soft edge. One pulse value scales them, so they dim together.
    d.quad(drawing::box({x - 9, o.y + b.y, 18, b.h}, faded(lane_colour, 0.16 * p)));
    d.quad(drawing::box({x - 4, o.y + b.y, 8, b.h}, faded(lane_colour, 0.32 * p)));
    d.quad(drawing::box({x - 1, o.y + b.y, 2, b.h}, faded(kPaintWhite, 0.9 * p)));
  }
  for (const auto& [track, fill] : g.bars) {
    d.quad(drawing::box(moved(track, o), hex(0xFFFFFF, 0.15f)));
    if (fill.w > 0) d.quad(drawing::box(moved(fill, o), kPaintWhite));
  }
  if (state.flash) {
    // The band is 0.4 of the block wide and its centre runs from one band left of the block to one
    // band right of it, fast first and then slowing. For a 100 px block at 0 that is -40 to 140,
    // and half way through it is already at 117.5. At both ends the band lies wholly outside, so
    // it neither pops in nor out.
    const double t = std::clamp(static_cast<double>(*state.flash), 0.0, 1.0);
    const double band = 0.4 * b.w;
    const double eased = 1 - std::pow(1 - t, 3);
    const double c = (b.x - band) + (b.w + 2 * band) * eased;
    // Two mirrored gradients meet at the centre, where the white is strongest.
    d.quad(drawing::filled({o.x + c - band / 2, o.y + b.y, band / 2, b.h},
                           drawing::gradient(100, hex(0xFFFFFF, 0), hex(0xFFFFFF, 0.25f))));
    d.quad(drawing::filled({o.x + c, o.y + b.y, band / 2, b.h},
                           drawing::gradient(100, hex(0xFFFFFF, 0.25f), hex(0xFFFFFF, 0))));
  }
  d.pop_clip();
  if (state.phase == RenderPhase::Failed) {
    d.quad(drawing::outline({o.x + b.x, o.y + b.y, b.w, b.h}, 5, 1, hex(0xF87171)));
    if (b.h >= 14 && b.w >= 48) {
      // For a block that begins left of the canvas the icon is held 6 px from the canvas edge, so
      // it stays in view.
      d.icon("icons/warning.svg", {o.x + std::max(b.x, 0.0) + 6, o.y + b.y + (b.h - 12) / 2, 12, 12}, hex(0xFF8A73));
    }
  }
  // The height limit keeps the chip at 12 px or more, and the second check covers the dereference
  // in paint_chip.
  if (b.h >= 14 && state.chip) paint_chip(d, o, b, clip, state, in);
}

}  // namespace corvelin::app::timeline_view
