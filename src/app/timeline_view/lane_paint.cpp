/*
 * Paints one lane of the timeline: its blocks with their media, names, badges and states, then the
 * marks of removed clips. visible_blocks narrows the lane to the blocks in view, and paint_lane
 * draws each of them in layers, where later layers cover earlier ones. Positions are worked out
 * relative to the surface, and the origin `o` is added only when something is drawn. Waveforms,
 * thumbnails and pills have their own helpers, which draw nothing when their data is unusable.
 * Each clip that is pushed must be popped before the next layer.
 */
#include "app/timeline_view/lane_paint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/timeline_view/lane_colours.h"
#include "app/timeline_view/primitives.h"
#include "app/timeline_view/render_paint.h"
#include "core/editing/audio_levels.h"

namespace corvelin::app::timeline_view {
namespace {

using drawing::hex;
using drawing::Rect;
using timeline::Block;
using timeline::Lane;

constexpr drawing::Colour kWhite = hex(0xFFFFFF);

// Darkens the colour towards a near-black base, 55 parts to 45. Alpha is passed through, as the
// caller sets it afterwards.
drawing::Colour mixed_for_sound(drawing::Colour c) {
  const drawing::Colour base = hex(0x0F1112);
  return drawing::Colour{0.55f * c.r + 0.45f * base.r, 0.55f * c.g + 0.45f * base.g, 0.55f * c.b + 0.45f * base.b, c.a};
}

// The gain the waveform is drawn with, in dB.
double wave_gain(const Block& block, const Lane& lane, const PaintInputs& in) {
  // Outside sound mode the block's own gain is the answer, without normalising. In sound mode a
  // gain being held for the lane or the clip replaces it, and the normalising gain is added on
  // top: held at -6 dB with 4 dB extra gives -2 dB.
  double gain = block.gain_db;
  if (!in.sound) return gain;
  if (const auto& held = in.sound->held; held && (held->tracks.contains(lane.id) || held->clips.contains(block.clip))) {
    gain = held->gain_db;
  }
  if (block.normalize_to && block.media) {
    std::optional<double> measured;
    if (const auto found = in.sound->loudness.find(*block.media); found != in.sound->loudness.end()) {
      measured = found->second;
    }
    if (const auto extra = audio_levels::normalize_gain_db(*block.normalize_to, measured)) gain += *extra;
  }
  return gain;
}

// Draws one-pixel columns two pixels apart, each as high as the loudest value in the stretch of
// source it covers.
void paint_waveform(drawing::Drawing& d, drawing::Pt o, const Block& block, const Lane& lane,
                    const timeline::WavePeaks& peaks, const PaintInputs& in, double pps, double start, double vw,
                    Rect b, bool quiet) {
  // The negated comparisons turn away NaN as well as zero and negative values; pps is a divisor
  // below.
  if (peaks.levels.empty() || !(peaks.rate > 0) || !(pps > 0)) return;
  const drawing::Colour colour = hex(0xFFFFFF, quiet ? 0.2f : 0.5f);
  const double factor = std::pow(10.0, wave_gain(block, lane, in) / 20);
  const double start_s = block.start_seconds();
  const double mid = b.y + b.h / 2;
  // Maps a surface x to seconds in the source. With 100 px/s, a view from 2 s, and a block that
  // starts at 2 s with source start 10 and speed 2, x = 50 is 2.5 s on the timeline and 11 s in
  // the source.
  const auto source_at = [&](double x) {
    return block.source_start + block.speed * (std::max(x / pps + start, 0.0) - start_s);
  };
  const double last = std::min(b.x + b.w, vw);
  // Columns sit on even surface pixels, whatever the block's own start. A block at x = 13 begins
  // its search at 12, skips that and draws from 14.
  const double first = 2 * std::floor(std::max(b.x, 0.0) / 2);
  // With an infinite bound the loop below could not come to its end.
  if (!std::isfinite(first) || !std::isfinite(last)) return;
  const std::size_t levels = peaks.levels.size();
  for (double x = first; x < last; x += 2) {
    if (x < b.x) continue;
    const double src0 = source_at(x);
    const double src1 = source_at(x + 2);
    // A speed of zero or below, or NaN, leaves no forward stretch of source to read.
    if (!(src1 > src0)) continue;
    // Picks the level whose values are nearest to one per column without being coarser, each level
    // having half the rate of the one before. At rate 100 and 10 px/s, two pixels cover 20 values;
    // log2 is 4.3, so level 4 is read at 6.25 values a second. The minimum of 1 keeps the
    // logarithm from going negative.
    const double per = std::max((src1 - src0) * peaks.rate, 1.0);
    const std::size_t level = std::min(static_cast<std::size_t>(std::floor(std::log2(per))), levels - 1);
    const std::vector<float>& values = peaks.levels[level];
    const double r = peaks.rate / std::pow(2.0, static_cast<double>(level));
    // Rounding outwards takes in values the column only partly covers. Limiting both ends to the
    // data leaves nothing to read outside it, so the peak stays 0 and no column is drawn.
    const double lo = std::max(std::floor(src0 * r), 0.0);
    const double hi = std::min(std::ceil(src1 * r), static_cast<double>(values.size()));
    float peak = 0;
    for (double i = lo; i < hi; ++i) {
      const float v = values[static_cast<std::size_t>(i)];
      if (v > peak) peak = v;  // NaN never wins
    }
    double a = std::min(peak * factor, 1.0);
    if (!(a > 0.002)) continue;
    // Sound mode draws on a 60 dB scale: full level is 1, an amplitude of 0.1 is -20 dB and gives
    // 0.67. Otherwise the height follows the amplitude directly.
    if (in.sound) a = std::clamp(1 + 20 * std::log10(a) / 60, 0.0, 1.0);
    const double H = std::max(b.h * a, 1.0);
    d.quad(drawing::box({o.x + x, o.y + mid - H / 2, 1, H}, colour));
  }
}

// Tiles the block with frames from its left edge, so the tiles move with the block when the view
// scrolls.
void paint_thumbnails(drawing::Drawing& d, drawing::Pt o, const Block& block, const timeline::Thumbnails& strip,
                      const PaintInputs& in, double pps, double start, double vw, Rect b) {
  if (strip.files.empty() || !(pps > 0)) return;
  const double aspect = std::isfinite(strip.aspect) ? strip.aspect : 16.0 / 9.0;
  // The minimum width keeps the loop's step positive, whatever aspect the strip reports.
  const double tw = std::max(b.h * aspect, 8.0);
  const double right = std::min(b.x + b.w, vw);
  // Whole tiles left of the view are skipped. With the block at -250 and tiles 100 wide, two are
  // passed over and the first is drawn at -50.
  const double skipped = std::max(std::floor(-b.x / tw), 0.0);
  if (!std::isfinite(skipped)) return;
  const double start_s = block.start_seconds();
  d.push_clip({o.x + b.x, o.y + b.y, b.w, b.h});
  for (double x = b.x + tw * skipped; x < right; x += tw) {
    std::size_t index = 0;
    // Each tile shows the frame for the time at its centre: 5 s into the source at an interval of
    // 2 s is index 2. Times past the strip use its last frame, and a strip without a positive
    // interval repeats the first.
    if (strip.interval > 0) {
      const double centre = (x + tw / 2) / pps + start;
      const double s = std::max(block.source_start + block.speed * (std::max(centre, 0.0) - start_s), 0.0);
      const double at = std::floor(s / strip.interval);
      const double most = static_cast<double>(strip.files.size() - 1);
      index = at >= 0 ? static_cast<std::size_t>(std::min(at, most)) : 0;
    }
    const auto& file = strip.files[index];
    // A frame without a file leaves a gap where the block's body shows through.
    if (!file) continue;
    const std::string& path = file->native();  // on POSIX the path's own text, not a copy per block
    if (in.images_in_use) in.images_in_use->insert(path);
    d.image(path, {o.x + x, o.y + b.y, tw, b.h});
  }
  d.pop_clip();
}

// A badge pill at the block's bottom right: text at 9.5 px in `colour`.
void paint_pill(drawing::Drawing& d, drawing::Pt o, Rect b, const std::string& text, drawing::Colour colour, double y) {
  // The text is measured first because it sets the pill's width, with 5 px of padding on either
  // side.
  const drawing::Line line = drawing::label(d, text, colour, false, 9.5f);
  if (!line.ok) return;
  const double w = line.width + 10;
  // Sits 4 px in from the right edge but never starts left of 2 px inside the block. A pill 80
  // wide on a block from 100 to 160 starts at 102 rather than 76, and the clip cuts off the rest.
  const double x = std::max(b.x + b.w - w - 4, b.x + 2);
  d.push_clip({o.x + b.x, o.y + b.y, b.w, b.h});
  d.quad(drawing::box({o.x + x, o.y + y, w, 13}, hex(0x000000, 0.65f), 6.5));
  d.text(line, {o.x + x + 5, o.y + y}, 13);
  d.pop_clip();
}

}  // namespace

// Finds the half-open index range by two binary searches, which rely on the blocks being in time
// order. Blocks that only touch the view's edge are left out: for 0..2, 2..4 and 4..7 in a view of
// 2..4 the result is {1, 2}. The max keeps the range from running backwards.
std::pair<std::size_t, std::size_t> visible_blocks(const Lane& lane, double start, double end) {
  const auto& blocks = lane.blocks;
  const auto first =
      std::partition_point(blocks.begin(), blocks.end(), [&](const Block& b) { return !(b.end_seconds() > start); });
  const auto last =
      std::partition_point(blocks.begin(), blocks.end(), [&](const Block& b) { return b.start_seconds() < end; });
  const auto from = static_cast<std::size_t>(first - blocks.begin());
  const auto to = static_cast<std::size_t>(last - blocks.begin());
  return {from, std::max(from, to)};
}

void paint_lane(drawing::Drawing& d, drawing::Pt o, const Lane& lane, const timeline::Viewport& viewport,
                const PaintInputs& in, double y, double h) {
  const double pps = viewport.pps();
  const double start = viewport.start();
  const double end = viewport.end();
  const double vw = viewport.width;
  const bool sound_mode = in.sound.has_value();
  const bool sound_lane = lane.kind == TrackKind::audio;
  const drawing::Colour colour = lane_colour(lane.role);
  const bool quiet = lane.muted || lane.hidden;

  if (lane.locked) d.quad(drawing::box({o.x, o.y + y, vw, h}, hex(0xFFFFFF, 0.03f)));
  if ((lane.kind == TrackKind::layout || lane.kind == TrackKind::zoom) && lane.blocks.empty() && !in.ghost &&
      !sound_mode) {
    const std::string hint = lane.kind == TrackKind::layout ? "Drag across a take to add a layout change"
                                                            : "Drag across a take to add a zoom";
    d.text(drawing::label(d, hint, kSecondaryText, false, 9.5f), {o.x + 8, o.y + y + (h - 12) / 2}, 12);
  }

  const auto [first, last] = visible_blocks(lane, start, end);
  for (std::size_t i = first; i < last; ++i) {
    const Block& block = lane.blocks[i];
    const double x0 = pps * (block.start_seconds() - start);
    const double right = pps * (block.end_seconds() - start);
    // One pixel is given up as a gap to the next block: 2 s to 4 s at 100 px/s is 199 wide. Very
    // short blocks keep 2 px so they can still be seen.
    const double bw = std::max(right - x0 - 1, 2.0);
    const double top = y + 4;
    const double bh = std::max(h - 8, 2.0);
    const double bottom = top + bh;
    const Rect b{x0, top, bw, bh};
    const Rect on{o.x + x0, o.y + top, bw, bh};
    const bool media_block = block.media && !sound_lane && !sound_mode;
    // Points into the caller's map, or is null when the clip has no render state.
    const auto* state = [&]() -> const timeline::RenderState* {
      if (!in.render_states) return nullptr;
      const auto found = in.render_states->find(block.clip);
      return found == in.render_states->end() ? nullptr : &found->second;
    }();

    // Body.
    const float alpha = quiet || !block.enabled ? 0.35f : (block.badge ? 0.55f : 1.0f);
    const drawing::Colour body = sound_lane ? mixed_for_sound(colour) : colour;
    d.quad(drawing::box(on, drawing::with_alpha(body, alpha), 5));

    // Media.
    if (sound_lane && block.media && in.media) {
      if (const auto found = in.media->peaks.find(*block.media); found != in.media->peaks.end() && found->second) {
        paint_waveform(d, o, block, lane, *found->second, in, pps, start, vw, b, quiet);
      }
    }
    // The exact comparison works because alpha is assigned from literals: 1.0 means the lane is
    // neither muted nor hidden and the block is enabled and has no badge. Dimmed blocks show their
    // plain body instead.
    if (media_block && alpha == 1.0f && in.media) {
      if (const auto found = in.media->thumbnails.find(*block.media);
          found != in.media->thumbnails.end() && found->second) {
        paint_thumbnails(d, o, block, *found->second, in, pps, start, vw, b);
      }
    }

    // Name.
    if (bw >= 24 && h > 18 && block.label && !block.label->empty()) {
      const bool failed = state && state->phase == timeline::RenderPhase::Failed;
      // The name stays at the view's left edge when its block starts further left: a block at -40
      // has its name at 6.
      const double left = std::max(x0, 0.0) + (bw >= 48 && failed ? 22 : 6);
      // The name is never fainter than 0.6, so it can still be read on a block dimmed to 0.35.
      const drawing::Line name =
          drawing::label(d, block.label, drawing::with_alpha(kWhite, std::max(alpha, 0.6f)), false, 10);
      d.push_clip(on);
      // Thumbnails may lie behind the name, so it gets a dark backing as wide as the measured
      // text.
      if (media_block && name.ok) {
        d.quad(drawing::box({o.x + left - 4, o.y + top + 1, name.width + 8, 13}, hex(0x000000, 0.45f)));
      }
      d.text(name, {o.x + left, o.y + top + 1}, 13);
      d.pop_clip();
    }

    // Alternates.
    if (block.badge) {
      // The badge has two levels: being present gives the outline, and the text inside it, which
      // may be missing, gives the pill.
      d.quad(drawing::filled(on, drawing::solid(hex(0xFFFFFF, 0.06f)), 5, 1.5, hex(0xFFFFFF, 0.75f), true));
      if (h > 18 && bw >= 40 && *block.badge) {
        paint_pill(d, o, b, **block.badge, hex(0xFFFFFF, 0.95f), bottom - 15);
      }
    }

    // Matte.
    if (media_block) {
      if (const auto found = in.mattes.find(*block.media); found != in.mattes.end()) {
        const MatteState& matte = found->second;
        const drawing::Colour badge_colour = matte_colour(matte);
        if (const auto* progress = std::get_if<MatteState::Making>(&matte.value)) {
          d.push_clip(on);
          d.quad(drawing::box({o.x + x0, o.y + bottom - 2, bw, 2}, hex(0xFFFFFF, 0.15f)));
          // The percentage is capped at 100 so the bar cannot outgrow the block; 40 percent of a
          // block 200 wide fills 80.
          const double done = std::min(progress->percent, 100u) / 100.0;
          d.quad(drawing::box({o.x + x0, o.y + bottom - 2, bw * done, 2}, badge_colour));
          d.pop_clip();
        }
        // The pill is 13 high, so it ends 4 px above the block's bottom and clears the 2 px
        // progress bar. Blocks too small for it get a dot, and those under 12 px get neither.
        if (h > 18 && bw >= 90) {
          paint_pill(d, o, b, matte.badge(), badge_colour, bottom - 17);
        } else if (bw >= 12) {
          d.push_clip(on);
          d.quad(drawing::box({o.x + x0 + bw - 9, o.y + bottom - 9, 5, 5}, badge_colour, 2.5));
          d.pop_clip();
        }
      }
    }

    if (state) paint_render_state(d, o, b, colour, block.clip, *state, in);

    if (in.marks && in.marks->clips.contains(block.clip)) {
      d.quad(drawing::filled(on, drawing::solid(hex(0xA78BFA, 0.14f)), 5, 1.5, kViolet));
    }
    const bool selected = in.selection.contains(block.clip);
    if (selected) d.quad(drawing::outline(on, 5, 2, kWhite));
    // The pointer is compared without `o`, as it is in surface coordinates like the block's own
    // rectangle. Both edges count as inside.
    const bool pointed = in.pointer && in.pointer->x >= x0 && in.pointer->x <= x0 + bw && in.pointer->y >= top &&
                         in.pointer->y <= bottom;
    // The grips at the two ends are left out on locked lanes and on blocks too small to hold them.
    if ((selected || pointed) && !lane.locked && bh >= 14 && bw >= 16) {
      d.quad(drawing::box({o.x + x0 + 2, o.y + top + 4, 3, bh - 8}, hex(0xFFFFFF, 0.7f), 1.5));
      d.quad(drawing::box({o.x + x0 + bw - 5, o.y + top + 4, 3, bh - 8}, hex(0xFFFFFF, 0.7f), 1.5));
    }
    if (in.flash_clip && *in.flash_clip == block.clip) {
      // NaN is handled apart because clamp would pass it through into the alpha.
      const float f = std::isnan(in.flash) ? 0.0f : std::clamp(in.flash, 0.0f, 1.0f);
      d.quad(drawing::outline({o.x + x0 - 3, o.y + top - 3, bw + 6, bh + 6}, 7, 3, hex(0xA78BFA, 0.55f * f)));
      d.quad(drawing::filled(on, drawing::solid(hex(0xFFFFFF, 0.12f * f)), 5, 2, hex(0xFFFFFF, f)));
    }
  }

  if (in.marks) {
    for (const timeline::review::Removal& removal : in.marks->removals) {
      // Removals are matched by track id and drawn after all the blocks, so a neighbouring block
      // cannot cover the mark.
      if (removal.track != lane.id || !(removal.at >= start && removal.at <= end)) continue;
      const double x = pps * (removal.at - start);
      d.quad(drawing::box({o.x + x - 1, o.y + y, 2, h}, kViolet));
      // The triangle takes surface coordinates and the origin separately, unlike the quads, so `o`
      // must not be added to its points.
      triangle(d, {{{x - 4.5, y}, {x + 4.5, y}, {x, y + 6}}}, kViolet, static_cast<float>(o.x),
               static_cast<float>(o.y));
    }
  }
}

}  // namespace corvelin::app::timeline_view
