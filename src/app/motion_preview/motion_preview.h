#pragma once
// The looping previews on the library's tiles of transitions, effects, lights and camera moves: a stylised
// camera shot (a person in a warm room under a lamp) and a stylised screen recording (an app window),
// painted from rounded rectangles at a phase of a 2.4 s loop shared by every tile on screen. And a still
// of the same person built from layout boxes, for places that want a picture without motion.

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/drawing/drawing.h"
#include "ui/elements/canvas.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::motion_preview {

enum class PreviewKind : std::uint8_t {
  Dissolve,
  FadeToBlack,
  FadeFromBlack,
  Push,
  Slide,
  CutSlide,
  Wipe,
  Zoom,
  Vignette,
  Sharpen,
  DropShadow,
  Border,
  RoundedCorners,
  Blur,
  Pixelate,
  Glow,
  Spotlight,
  CameraPush,
  Drift,
  Whip,
  DollyZoom,
  PitchShift,
  Compressor,
  OtherEffect,
};

// The preview of a library item id ("group:key"), or none: the tile shows no animation.
std::optional<PreviewKind> preview_for(std::string_view id);

// The painter of one preview inside its bounds (origin X, Y, size W, H).
struct Frame {
  drawing::Drawing& d;
  double X = 0;
  double Y = 0;
  double W = 0;
  double H = 0;

  // A quad from the bounds' origin, the colour's alpha replaced by the opacity.
  void quad(double x, double y, double w, double h, double radius, std::uint32_t rgb, double opacity) const;
  void outline(double x, double y, double w, double h, double radius, double border, std::uint32_t rgb,
               double opacity) const;
  void camera(double dx, double zoom, double opacity, double person_scale) const;
  void screen(double dx, double scale, double opacity) const;
  void card_picture(double x, double y, double w, double h, double radius) const;
};

// One frame of the kind at phase t (0 ≤ t < 1); bounds under 2 px either way paint nothing.
void draw(PreviewKind kind, drawing::Rect bounds, drawing::Drawing& d, float t);

// A canvas filling its parent that paints the kind on the shared clock, or the still at t = 0.5 while
// motion is reduced, asking for the next frame only while it is painted and moving.
ui::Canvas preview(PreviewKind kind);

// The person as a still: a box with the lamp, the head and the body, for the caller to size and clip.
ui::Div person_frame();

}  // namespace corvelin::app::motion_preview
