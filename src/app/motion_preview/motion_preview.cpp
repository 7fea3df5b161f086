/*
 * Paints small looping animations from plain quads and maps a library item's id to the kind of
 * animation. The canvas from preview turns the time since launch into a phase and hands it to
 * draw, which derives two curves: b swells from 0 to 1 and back over the loop, and e eases from 0
 * to 1 between phases 0.3 and 0.7. draw clips to the bounds, then the kind's case lays shapes over
 * one another through a Frame, so call order is stacking order. Frame works in tile coordinates
 * and adds the origin itself.
 */
#include "app/motion_preview/motion_preview.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "app/drawing/painter_drawing.h"
#include "app/shell/model/motion.h"
#include "ui/style/background.h"
#include "ui/style/colour.h"
#include "ui/style/length.h"
#include "ui/window/window.h"

namespace corvelin::app::motion_preview {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The curves of the phase run in f32, as the phase comes: t = 0.3 and 0.7 then land exactly on the ends
// of the ease.
float smoothstep(float x) {
  // The clamp lets callers pass a phase from outside their ease: at t = 0.2, (0.2 - 0.3) / 0.4 is
  // negative and gives 0.
  const float c = std::clamp(x, 0.0f, 1.0f);
  return c * c * (3 - 2 * c);
}

struct Kinds {
  std::string_view key;
  PreviewKind kind;
};

// Each group has its own table because keys repeat between groups: push is a transition here and a
// camera move in kMoves.
constexpr Kinds kTransitions[] = {
    {"dissolve", PreviewKind::Dissolve},
    {"fadeToBlack", PreviewKind::FadeToBlack},
    {"fadeFromBlack", PreviewKind::FadeFromBlack},
    {"push", PreviewKind::Push},
    {"slide", PreviewKind::Slide},
    {"cutSlide", PreviewKind::CutSlide},
    {"wipe", PreviewKind::Wipe},
    {"zoom", PreviewKind::Zoom},
};
constexpr Kinds kEffects[] = {
    {"vignette", PreviewKind::Vignette},
    {"sharpen", PreviewKind::Sharpen},
    {"dropShadow", PreviewKind::DropShadow},
    {"border", PreviewKind::Border},
    {"roundedCorners", PreviewKind::RoundedCorners},
    {"blur", PreviewKind::Blur},
    {"pixelate", PreviewKind::Pixelate},
    {"pitchShift", PreviewKind::PitchShift},
    {"compressor", PreviewKind::Compressor},
};
constexpr Kinds kLights[] = {{"glow", PreviewKind::Glow}, {"spotlight", PreviewKind::Spotlight}};
constexpr Kinds kMoves[] = {
    {"push", PreviewKind::CameraPush},
    {"drift", PreviewKind::Drift},
    {"whip", PreviewKind::Whip},
    {"dollyZoom", PreviewKind::DollyZoom},
};

template <std::size_t N>
std::optional<PreviewKind> find(const Kinds (&table)[N], std::string_view key) {
  for (const Kinds& entry : table) {
    if (entry.key == key) return entry.kind;
  }
  return std::nullopt;
}

// Paints a dark ground and 18 bars. They span 0.08 W to 0.92 W: the 17 gaps of 0.012 W come off
// the 0.84 W first, and the bars share the rest.
void sound_bars(const Frame& f, PreviewKind kind, double t, double b) {
  f.quad(0, 0, f.W, f.H, 0, 0x0E0E0E, 1);
  const double gap = 0.012 * f.W;
  const double bw = (0.84 * f.W - 17 * gap) / 18;
  for (int i = 0; i < 18; ++i) {
    const double di = i;
    double top = 0;
    if (kind == PreviewKind::PitchShift) {
      // The wave across the bars tightens from 2 cycles at b = 0 to 4 at b = 1.
      top = f.H * (0.5 + 0.32 * std::sin(6 * t + kTwoPi * (di / 18) * (2 + 2 * b)));
    } else if (kind == PreviewKind::Compressor) {
      double level = 0.75 * (0.5 + 0.5 * std::sin(37 * di / 18)) + 0.2;
      // Only the part of the level above 0.55 is squeezed, down to a quarter at b = 1: a peak of
      // 0.95 becomes 0.55 + 0.4 * 0.25 = 0.65, and lower bars stay still.
      if (level > 0.55) level = 0.55 + (level - 0.55) * (1 - 0.75 * b);
      top = f.H * (1 - level);
    } else {
      const double level = std::min(0.25 + 0.6 * (0.5 + 0.5 * std::sin(t + 23 * di / 18)), 0.75);
      top = f.H * (1 - level);
    }
    // With the feet at 0.92 H, this limit keeps a bar between 0.02 H and 0.82 H tall, so its
    // height can't turn negative.
    top = std::clamp(top, 0.1 * f.H, 0.9 * f.H);
    f.quad(0.08 * f.W + di * (bw + gap), top, bw, 0.92 * f.H - top, 0.3 * bw, 0xE34611, 1);
  }
}

// Covers the shot with squares that grow coarser and more opaque together: 26 columns at b = 0,
// where they are fully transparent, down to 8 at b = 1.
void pixelate(const Frame& f, double b) {
  const double n = std::round(8 + 18 * (1 - b));
  if (n < 1) return;
  const double cell = f.W / n;
  const double rows = std::ceil(f.H / cell);
  // Very tall, narrow bounds would ask for a huge number of rows; past ten thousand the mosaic is
  // left out and the shot stays as it is.
  if (!(rows >= 1) || rows > 1e4) return;
  // One pixel is left as the seam between squares; cells narrower than that get a size of 0.
  const double side = std::max(cell - 1, 0.0);
  for (int r = 0; r < static_cast<int>(rows); ++r) {
    for (int c = 0; c < static_cast<int>(n); ++c) {
      const double u = c * cell;
      const double v = r * cell;
      std::uint32_t colour = 0x2A1E17;
      if (std::abs(u - 0.5 * f.W) < 0.18 * f.W) {
        // The colour is picked at the square's top left corner. The middle band is the person from
        // 0.2 H down; above the head it shows the room, split at the centre line as in
        // Frame::camera.
        colour = v > 0.2 * f.H ? 0x17110D : (u <= 0.5 * f.W ? 0x2A1E17 : 0x5C3A26);
      } else if (u > 0.5 * f.W && v < 0.7 * f.H) {
        colour = 0x5C3A26;
      }
      f.quad(u, v, side, side, 0, colour, b);
    }
  }
}

}  // namespace

// Splits at the first colon only, so "effect:blur:extra" looks up the key "blur:extra". Group and
// key must match exactly, case included. An unknown effect still gets OtherEffect, while an
// unknown key in another group gives none.
std::optional<PreviewKind> preview_for(std::string_view id) {
  const std::size_t colon = id.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view group = id.substr(0, colon);
  const std::string_view key = id.substr(colon + 1);
  if (group == "transition") return find(kTransitions, key);
  if (group == "effect") return find(kEffects, key).value_or(PreviewKind::OtherEffect);
  if (group == "light") return find(kLights, key);
  if (group == "camera-move") return find(kMoves, key);
  return std::nullopt;
}

// Negative sizes become 0, so a case may compute a size that shrinks past nothing.
void Frame::quad(double x, double y, double w, double h, double radius, std::uint32_t rgb, double opacity) const {
  d.quad(drawing::box({X + x, Y + y, std::max(w, 0.0), std::max(h, 0.0)},
                      drawing::hex(rgb, static_cast<float>(opacity)), radius));
}

void Frame::outline(double x, double y, double w, double h, double radius, double border, std::uint32_t rgb,
                    double opacity) const {
  d.quad(drawing::outline({X + x, Y + y, std::max(w, 0.0), std::max(h, 0.0)}, radius, border,
                          drawing::hex(rgb, static_cast<float>(opacity))));
}

// Draws five quads in a fixed order: wall, warm side, lamp, head, body. The room is scaled by zoom
// about the tile's centre and moved by dx; the person is scaled by zoom * person_scale. Parts may
// reach outside the tile and rely on the clip that draw has pushed.
void Frame::camera(double dx, double zoom, double opacity, double person_scale) const {
  const double cw = zoom * W;
  const double ch = zoom * H;
  const double cx = dx + (W - cw) / 2;
  const double cy = (H - ch) / 2;
  const double pw = person_scale * cw;
  const double ph = person_scale * ch;
  const double px = dx + (W - pw) / 2;
  // With person_scale 1 and a zoom above 1, the second term wins and the person grows about the
  // centre with the room. With person_scale 1 / zoom, ph is H, the first term gives 0 and the
  // person stays put.
  const double py = std::max(H - ph, (H - ch) / 2);
  quad(cx, cy, cw, ch, 0, 0x2A1E17, opacity);
  quad(cx + 0.5 * cw, cy, 0.5 * cw, 0.7 * ch, 0.25 * cw, 0x5C3A26, opacity);
  quad(cx + 0.62 * cw, cy + 0.12 * ch, 0.22 * cw, 0.3 * ch, 0.11 * cw, 0xD9773F, 0.55 * opacity);
  quad(px + 0.43 * pw, py + 0.18 * ph, 0.16 * pw, 0.3 * ph, 0.08 * pw, 0x17110D, opacity);
  quad(px + 0.31 * pw, py + 0.5 * ph, 0.4 * pw, 0.6 * ph, 0.16 * pw, 0x120D0A, opacity);
}

// Draws seven quads: the window, its top bar, a side panel and four text lines, each line shorter
// than the one before and at half the given opacity.
void Frame::screen(double dx, double scale, double opacity) const {
  const double sw = scale * W;
  const double sh = scale * H;
  const double sx = dx + (W - sw) / 2;
  const double sy = (H - sh) / 2;
  quad(sx, sy, sw, sh, 0, 0x26232F, opacity);
  quad(sx, sy, sw, 0.12 * sh, 0, 0x37334A, opacity);
  quad(sx + 0.06 * sw, sy + 0.24 * sh, 0.24 * sw, 0.62 * sh, 3, 0x2F2B3E, opacity);
  for (int i = 0; i < 4; ++i) {
    quad(sx + 0.36 * sw, sy + (0.26 + 0.14 * i) * sh, (0.5 - 0.08 * i) * sw, 0.06 * sh, 2, 0x9D95BD, 0.5 * opacity);
  }
}

void Frame::card_picture(double x, double y, double w, double h, double radius) const {
  quad(x, y, w, h, radius, 0x5C3A26, 1);
  quad(x + 0.42 * w, y + 0.2 * h, 0.18 * w, 0.32 * h, 0.09 * w, 0x17110D, 1);
  quad(x + 0.3 * w, y + 0.55 * h, 0.42 * w, 0.45 * h, 0.14 * w, 0x120D0A, 1);
}

void draw(PreviewKind kind, drawing::Rect bounds, drawing::Drawing& d, float phase) {
  // Written as !(w >= 2) so that NaN is refused too; infinite bounds fail the isfinite checks.
  if (!(bounds.w >= 2) || !(bounds.h >= 2) || !std::isfinite(bounds.x) || !std::isfinite(bounds.y) ||
      !std::isfinite(bounds.w) || !std::isfinite(bounds.h)) {
    return;
  }
  const float tf = std::isfinite(phase) ? phase : 0.0f;
  const double t = tf;
  // A full cosine turn: 0 at t = 0, 1 at 0.5 and back to 0 at the end, so effects driven by b
  // alone loop without a jump.
  const double b = 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * tf);
  const double e = smoothstep((tf - 0.3f) / 0.4f);
  const double W = bounds.w;
  const double H = bounds.h;
  const double m = std::min(W, H);
  const double card_x = (W - 0.5 * W) / 2;
  const double card_y = (H - 0.56 * H) / 2;
  const double card_w = 0.5 * W;
  const double card_h = 0.56 * H;
  // Paired with the pop after the switch, so a case must leave by break; a return inside it would
  // leave the clip pushed.
  d.push_clip(bounds);
  const Frame f{d, bounds.x, bounds.y, W, H};
  const auto camera = [&] { f.camera(0, 1, 1, 1); };
  switch (kind) {
    case PreviewKind::Dissolve:
      camera();
      f.screen(0, 1, e);
      break;
    case PreviewKind::FadeToBlack:
      camera();
      f.quad(0, 0, W, H, 0, 0x000000, e);
      break;
    case PreviewKind::FadeFromBlack:
      camera();
      f.quad(0, 0, W, H, 0, 0x000000, 1 - e);
      break;
    case PreviewKind::Push:
      f.camera(-e * W, 1, 1, 1);
      f.screen((1 - e) * W, 1, 1);
      break;
    case PreviewKind::Slide:
      camera();
      f.screen((1 - e) * W, 1, 1);
      break;
    case PreviewKind::CutSlide: {
      // A quicker ease than e, from t = 0.42 to 0.58. The streaks show only while it is under way.
      const double s = smoothstep((tf - 0.42f) / 0.16f);
      camera();
      f.screen(0.4 * (1 - s) * W, 1, s);
      if (s > 0.05 && s < 0.95) {
        for (int i = 0; i < 3; ++i) f.quad(0.1 * W, (0.25 + 0.22 * i) * H, 0.8 * W, 0.03 * H, 2, 0xFFFFFF, 0.12);
      }
      break;
    }
    case PreviewKind::Wipe:
      camera();
      // The screen is drawn at full size under a narrower clip, so its content stays still while
      // the edge moves across.
      d.push_clip({bounds.x, bounds.y, e * W, H});
      f.screen(0, 1, 1);
      d.pop_clip();
      // Drawn after the inner clip is popped, since half of the 2 px edge lies beyond it.
      if (e > 0 && e < 1) f.quad(e * W - 1, 0, 2, H, 0, 0xFFFFFF, 0.8);
      break;
    case PreviewKind::Zoom:
      f.camera(0, 1 + 0.6 * e, 1 - e, 1);
      f.screen(0, 1.25 - 0.25 * e, e);
      break;
    case PreviewKind::Vignette:
      camera();
      for (int i = 0; i < 6; ++i) {
        // Rings step in by 0.03 m but are 0.04 m thick, so neighbours overlap and leave no gap. At
        // b = 1 the opacity falls from 0.8 on the outermost to about 0.13 on the innermost.
        const double inset = 0.03 * m * i;
        f.outline(inset, inset, W - 2 * inset, H - 2 * inset, 0.2 * m, 0.04 * m, 0x000000,
                  (0.25 + 0.55 * b) * (6 - i) / 6);
      }
      break;
    case PreviewKind::Sharpen:
      camera();
      // These outlines repeat the head and body proportions of Frame::camera, as the two quads of
      // Spotlight do; change them together or the shapes come apart.
      f.outline(0.43 * W, 0.18 * H, 0.16 * W, 0.3 * H, 0.08 * W, 1.5, 0xFFE2C4, 0.8 * b);
      f.outline(0.31 * W, 0.5 * H, 0.4 * W, 0.6 * H, 0.16 * W, 1.5, 0xFFE2C4, 0.7 * 0.8 * b);
      break;
    case PreviewKind::DropShadow: {
      f.quad(0, 0, W, H, 0, 0x101010, 1);
      const double shift = 2 + 8 * b;
      for (int i = 0; i < 4; ++i) {
        const double grow = 2.0 * i;
        // Four faint layers, each 2 px larger on every side, build a soft edge: where all overlap,
        // the darkness is 1 - 0.82^4, about 0.55.
        f.quad(card_x + shift - grow, card_y + shift - grow, card_w + 2 * grow, card_h + 2 * grow, 6 + grow, 0x000000,
               0.18);
      }
      f.card_picture(card_x, card_y, card_w, card_h, 6);
      break;
    }
    case PreviewKind::Border:
      f.quad(0, 0, W, H, 0, 0x101010, 1);
      f.card_picture(card_x, card_y, card_w, card_h, 6);
      f.outline(card_x, card_y, card_w, card_h, 6, 1 + 4 * b, 0xFFFFFF, 1);
      break;
    case PreviewKind::RoundedCorners:
      f.quad(0, 0, W, H, 0, 0x101010, 1);
      f.card_picture(card_x, card_y, card_w, card_h, b * 0.4 * (0.56 * H));
      break;
    case PreviewKind::Blur:
      camera();
      for (int k = 1; k <= 3; ++k) {
        // Six faint copies of the shot, three to each side, stand in for a blur. On a 160 px tile
        // at b = 1 the farthest is 5.76 px away.
        for (const int side : {1, -1}) f.camera(side * k * 0.012 * W * b, 1, 0.18 * b, 1);
      }
      break;
    case PreviewKind::Pixelate:
      camera();
      pixelate(f, b);
      break;
    case PreviewKind::Glow:
      f.quad(0, 0, W, H, 0, 0x0C0C0C, 1);
      for (int k = 5; k >= 1; --k) {
        const double g = (0.4 + 0.6 * b) * 0.02 * k * m;
        f.quad(card_x - g, card_y - g, card_w + 2 * g, card_h + 2 * g, 8 + g, 0xE34611, 0.08);
      }
      f.card_picture(card_x, card_y, card_w, card_h, 8);
      break;
    case PreviewKind::Spotlight:
      camera();
      f.quad(0, 0, W, H, 0, 0x000000, 0.6 * b);
      // The person is painted again over the dimming layer, in slightly lighter colours, so only
      // the room darkens.
      f.quad(0.43 * W, 0.18 * H, 0.16 * W, 0.3 * H, 0.08 * W, 0x2A1810, 1);
      f.quad(0.31 * W, 0.5 * H, 0.4 * W, 0.6 * H, 0.16 * W, 0x22130B, 1);
      break;
    case PreviewKind::CameraPush: f.camera(0, 1 + 0.3 * smoothstep(tf), 1, 1); break;
    // The zoom of 1.12 leaves 0.06 W spare on each side, more than the 0.04 W of travel, so the
    // room's edge stays out of view.
    case PreviewKind::Drift: f.camera(0.04 * W * std::sin(kTwoPi * t), 1.12, 1, 1); break;
    case PreviewKind::Whip: {
      const double w = smoothstep((tf - 0.4f) / 0.12f);
      f.camera(-0.15 * W * w, 1.15, 1, 1);
      if (w > 0.05 && w < 0.95) {
        for (int i = 0; i < 5; ++i) f.quad(0, (0.12 + 0.18 * i) * H, W, 0.05 * H, 0, 0xD9773F, 0.15);
      }
      break;
    }
    case PreviewKind::DollyZoom: {
      // The person is scaled by 1 / z inside a room scaled by z, so the room grows to 1.45 times
      // while the person keeps its size.
      const double z = 1 + 0.45 * b;
      f.camera(0, z, 1, 1 / z);
      break;
    }
    case PreviewKind::PitchShift:
    case PreviewKind::Compressor:
    case PreviewKind::OtherEffect: sound_bars(f, kind, t, b); break;
  }
  d.pop_clip();
}

ui::Canvas preview(PreviewKind kind) {
  ui::Canvas element = ui::canvas([kind](const ui::Bounds& bounds, ui::PaintContext& cx) {
    const drawing::Rect rect{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
    drawing::PainterDrawing d(cx.painter(), cx.window(), rect, "", "");
    // The still at 0.5 has b = 1 and e = 0.5: effects at their fullest, transitions half done.
    // Returning here also skips the frame request below.
    if (motion::reduce_motion()) {
      draw(kind, rect, d, 0.5f);
      return;
    }
    const double s = std::chrono::duration<double>(motion::since_launch()).count();
    // The remainder is taken in double before narrowing to float, so the phase stays fine-grained
    // however long the program has run.
    draw(kind, rect, d, static_cast<float>(std::fmod(s, 2.4) / 2.4));
    if (ui::Window* window = cx.window()) window->request_animation_frame();
  });
  return std::move(element).size_full();
}

// The children are placed in percent of the relative parent, so the picture follows the size the
// caller gives it. The body runs from 46% to 108% of the height, which is why the caller has to
// clip.
ui::Div person_frame() {
  return ui::div()
      .relative()
      .bg(ui::linear_gradient(135, {ui::rgb(0x5C3A26), 0}, {ui::rgb(0x2A1E17), 1}))
      .child(ui::div()
                 .absolute()
                 .top(ui::percent(10))
                 .left(ui::percent(66))
                 .w(ui::percent(20))
                 .h(ui::percent(34))
                 .rounded(9999)
                 .bg(ui::rgba(0xD9773F55)))
      .child(ui::div()
                 .absolute()
                 .top(ui::percent(16))
                 .left(ui::percent(47))
                 .w(ui::percent(15))
                 .h(ui::percent(30))
                 .rounded(9999)
                 .bg(ui::rgb(0x17110D)))
      .child(ui::div()
                 .absolute()
                 .top(ui::percent(46))
                 .left(ui::percent(36))
                 .w(ui::percent(38))
                 .h(ui::percent(62))
                 .rounded_top(14)
                 .bg(ui::rgb(0x120D0A)));
}

}  // namespace corvelin::app::motion_preview
