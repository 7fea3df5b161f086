/*
 * Turns a kit's look and the stage's size into boxes to draw: first the canvas fitted into the
 * stage, then the padded area inside it, then the screen or camera, the bubble and the overlays.
 * Boxes inside the canvas are measured from the canvas's own corner, not the stage's. Numbers from
 * the kit pass through small helpers that replace values that are not finite before any clamping,
 * since a NaN would slip through std::clamp. The functions keep no state, so the same input gives
 * the same preview.
 */
#include "app/record/kit_preview.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "core/colour/rgba.h"
#include "core/overloaded.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::record {
namespace {

// A size as given, 0 when negative or no number.
float stage_extent(float value) { return std::isfinite(value) && value > 0 ? value : 0.0f; }

// A fraction of the kit, 0 when it is no number.
float fraction(double value, float fallback = 0.0f) {
  // Just non-finite values are replaced; negative or large ones pass through, so a caller that
  // needs a range clamps the result itself.
  return std::isfinite(value) ? static_cast<float>(value) : fallback;
}

// Gives the backdrop's part of the description line: a colour as written, "from->to" for a
// gradient, and a fixed word for a picture or for none.
std::string backdrop_word(const Backdrop& backdrop) {
  return std::visit(Overloaded{
                        [](const backdrop::None&) { return std::string("none"); },
                        [](const backdrop::Solid& s) { return s.colour; },
                        [](const backdrop::Gradient& g) { return fmt::format("{}->{}", g.from, g.to); },
                        [](const backdrop::Image&) { return std::string("picture"); },
                    },
                    backdrop);
}

// Arrangements 1 and 3 share the default word, matching kit_preview, which lays both out as screen
// with bubble.
std::string_view arrangement_word(std::uint8_t arrangement) {
  switch (arrangement) {
    case 0: return "screen";
    case 2: return "camera";
    default: return "screen+bubble";
  }
}

// The camera bubble of the kit's layout in a canvas of `cw` by `ch`; none while hidden, or when the canvas is
// too short for the smallest bubble of 10 px.
std::optional<PreviewBox> bubble_box(const LayoutBubble& bubble, float cw, float ch) {
  // The height check also protects the clamp below, whose lower bound of 10 must not exceed its
  // upper bound `ch`.
  if (!bubble.visible || ch < 10) return std::nullopt;
  // The size follows the canvas's height alone: 0.2 of a 500 px canvas gives 100 px, and 0.001 is
  // raised to 10 px.
  const float d = std::clamp(ch * fraction(bubble.relativeHeight, 0.24f), 10.0f, ch);
  PreviewBox box;
  box.height = d;
  switch (bubble.shape) {
    case LayoutShape::circle:
      box.width = d;
      box.radius = d / 2;
      break;
    case LayoutShape::rect: box.width = 16.0f / 9.0f * d; break;
    case LayoutShape::pill:
      box.width = 16.0f / 9.0f * d;
      box.radius = d / 2;
      break;
    case LayoutShape::rounded:
      box.width = 16.0f / 9.0f * d;
      box.radius = 0.18f * d;
      break;
  }
  // The centre is a fraction of the whole canvas, padding included, and the box is not pushed back
  // inside, so a centre near an edge lets the bubble hang over it.
  box.left = cw * fraction(bubble.center.x, 0.5f) - box.width / 2;
  box.top = ch * fraction(bubble.center.y, 0.5f) - box.height / 2;
  return box;
}

}  // namespace

std::optional<KitPreview> kit_preview(const RoomLook& look, std::uint8_t arrangement, float width, float height,
                                      bool overlays) {
  if (arrangement > 3) return std::nullopt;
  const float w = stage_extent(width);
  const float h = stage_extent(height);
  KitPreview out;
  float cw = w;
  float ch = h;
  // An aspect that is zero, negative or not finite is treated as none and the canvas fills the
  // stage; this also keeps the division by `r` below valid.
  if (look.aspect && std::isfinite(look.aspect->second) && look.aspect->second > 0) {
    const auto r = static_cast<float>(look.aspect->second);
    // A stage wider than the aspect is bound by its height: 1280x720 at 0.5625 gives a canvas 405
    // px wide. Otherwise the width binds: 900x1000 at 16:9 gives a height of 506.25.
    if (w > r * h) {
      cw = r * h;
    } else {
      ch = w / r;
    }
  }
  out.canvas = PreviewBox{(w - cw) / 2, (h - ch) / 2, cw, ch, 0};

  // Padding is a share of the shorter side and the same number of pixels on all four sides; 0.1 of
  // a 1000x500 canvas is 50 px.
  const float pad = std::min(cw, ch) * std::clamp(fraction(look.padding), 0.0f, 0.2f);
  // The floor of 1 px keeps the padded area from vanishing on an empty stage.
  const float aw = std::max(cw - 2 * pad, 1.0f);
  const float ah = std::max(ch - 2 * pad, 1.0f);
  if (arrangement == 2) {
    out.camera = PreviewBox{pad, pad, aw, ah, std::clamp(fraction(look.camera_radius), 0.0f, 0.5f) * std::min(aw, ah)};
  } else {
    const float s = std::clamp(fraction(look.screen_scale, 1.0f), 0.1f, 2.0f);
    PreviewBox screen;
    screen.width = aw * s;
    screen.height = ah * s;
    // Unlike the bubble's, this centre is a fraction of the padded area. With 50 px padding, a 900
    // px area, scale 0.5 and x 0.25, left is 50 + 225 - 225 = 50.
    screen.left = pad + fraction(look.screen_centre.x, 0.5f) * aw - screen.width / 2;
    screen.top = pad + fraction(look.screen_centre.y, 0.5f) * ah - screen.height / 2;
    // Taken from the scaled screen, so corners shrink and grow with it; 0.5 rounds the short sides
    // fully.
    screen.radius = std::clamp(fraction(look.screen_radius), 0.0f, 0.5f) * std::min(screen.width, screen.height);
    out.screen = screen;
    if (arrangement != 0) out.bubble = bubble_box(look.bubble, cw, ch);
  }
  if (overlays) {
    const float l = std::clamp(ch * 0.05f, 10.0f, 30.0f);
    // The title's size `l` drives the bar and both paddings, so the block scales as one; its
    // position follows the canvas.
    out.lower_third = LowerThirdBox{cw * 0.06f, ch * 0.72f, l, std::max(0.3f * l, 3.0f), 0.3f * l, 0.6f * l};
    if (look.logo) {
      const float g = ch * 0.1f;
      out.logo = LogoBox{ch * 0.05f, cw * 0.04f, 2.5f * g, g};
    }
  }
  // Built last because it reports the logo actually placed: a look with a logo still says "logo
  // false" while overlays are off.
  out.description =
      fmt::format("{} canvas {:.0f}x{:.0f} backdrop {} lower-third {} logo {}", arrangement_word(arrangement), cw, ch,
                  backdrop_word(look.backdrop), overlays ? "true" : "false", out.logo ? "true" : "false");
  return out;
}

// Any alpha in the text is dropped, so "ff880080" gives 0xFF8800.
std::uint32_t opaque_rgb(std::string_view hex) {
  const std::optional<RGBA> colour = RGBA::from_hex(hex);
  if (!colour) return 0x000000;
  const auto channel = [](double value) {
    // Holding the value to 0 to 1 first keeps a channel within 8 bits, so it can't spill into its
    // neighbour when shifted.
    const double held = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    return static_cast<std::uint32_t>(std::lround(held * 255.0));
  };
  return channel(colour->r) << 16 | channel(colour->g) << 8 | channel(colour->b);
}

float gradient_direction(double angle) {
  if (!std::isfinite(angle)) return 180.0f;
  // std::fmod keeps the sign of its first argument, so the result can be negative: an angle of
  // -270 gives -90, which the next line turns into 270.
  double turned = std::fmod(angle + 180.0, 360.0);
  if (turned < 0) turned += 360.0;
  return static_cast<float>(turned);
}

std::string lower_third_title(const std::optional<std::string>& project, const std::optional<std::string>& script) {
  // The project's name is returned even when blank; the blank check applies to the script's name
  // alone, which is returned untrimmed.
  if (project) return *project;
  if (script && !trim_whitespace_and_newlines(*script).empty()) return *script;
  return "Your title";
}

}  // namespace corvelin::app::record
