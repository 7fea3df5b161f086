#pragma once
// The painter elements draw with: quads, box shadows, underlines and paths, given in logical pixels and
// drawn onto device pixels `scale` times finer. A stack of clip rectangles (some with rounded corners)
// limits what is drawn and a stack of opacities multiplies into every alpha drawn, so an element's opacity
// reaches all it contains.
//
// Bad input never stops a frame: a primitive with a coordinate that is not finite is skipped, empty or
// negative sizes draw nothing, blurs are capped at the target's diagonal, a path through fewer than two
// points draws nothing, and popping more clips, opacities or hidden covers than were pushed is ignored
// (a debug build asserts).

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/paint/opaque_cover.h"
#include "ui/paint/path.h"
#include "ui/paint/pixel_target.h"
#include "ui/paint/quad.h"
#include "ui/style/background.h"
#include "ui/style/box_shadow.h"
#include "ui/style/colour.h"
#include "ui/style/geometry.h"

namespace corvelin::ui {

class ShadowMaskCache;

// The whole device pixel a logical edge falls on at the scale, rounded as quads' edges are (an edge that
// is not a number reads as 0, far ones are clamped).
int snap_edge(float edge, float scale);
// Whole device pixels for logical bounds at the scale, each edge snapped on its own.
PixelRect snap_to_pixels(const Bounds& bounds, float scale);

class Painter {
 public:
  // Shadow masks come from `masks`, or from the process's cache when none is given. The target must
  // outlive the painter.
  Painter(PixelTarget target, float scale, ShadowMaskCache* masks = nullptr);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  float scale() const { return scale_; }
  const PixelTarget& target() const { return target_; }

  // Sets every pixel of the target to the colour, whatever the clips and opacities.
  void clear(Hsla colour);
  // The same, except where `kept` lies: what paints there next covers it anyway.
  void clear(Hsla colour, const OpaqueCover& kept);

  void paint_quad(const Quad& quad);
  // One shadow of an element whose border box is `element` with the corner radii: outside its edge,
  // or inside it when inset. The spread grows an outer shadow (and its rounded corners) and shrinks an
  // inset one. `covered` says the element is painted next with an opaque background, so an outer
  // shadow need not be drawn where the element will cover it.
  void paint_shadow(const Bounds& element, const Corners<float>& radii, const BoxShadow& shadow, bool covered = false);
  // A straight underline: the colour over the bounds.
  void paint_underline(const Bounds& bounds, Hsla colour);
  // The inside of the path (non-zero winding), filled as a quad of the path's bounds would be.
  void fill_path(const Path& path, const Background& fill);
  // The path's lines drawn `width` wide, with flat ends and mitred joins.
  void stroke_path(const Path& path, float width, Hsla colour);

  // Drawing stays within the bounds (and within the clips pushed before) until the matching pop.
  void push_clip(const Bounds& bounds);
  // The same with rounded corners: what is drawn within the clip comes out as if masked by the rounded
  // shape, its edge anti-aliased as a quad's. The pixels the corners reach into are kept at the push, and
  // at the matching pop put back where the shape leaves them out (blended where it covers them in part),
  // so everything drawn in between is clipped alike: quads, paths, text, pictures. Square corners cost
  // nothing more than a plain clip.
  void push_clip(const Bounds& bounds, const Corners<float>& radii);
  // The same in device pixels.
  void push_clip(const PixelRect& pixels);
  void pop_clip();
  // Multiplies into the opacity in force until the matching pop; NaN counts as 1.
  void push_opacity(float opacity);
  void pop_opacity();

  // What the frame is sure to paint over with opaque colour later: drawing wholly there is skipped, and a
  // quad leaves it out, since nothing of it would be seen. A container pushes it for the children that
  // paint before a sibling laid over them, until the matching pop.
  void push_hidden(const OpaqueCover& cover);
  void pop_hidden();
  // Whether `area`, device pixels within the clip, lies wholly where drawing is hidden.
  bool hidden(const PixelRect& area) const;

  float opacity() const { return opacities_.back(); }
  // The device pixels drawing reaches now.
  const PixelRect& clip_pixels() const { return clips_.back(); }
  // The same in logical pixels.
  Bounds content_mask() const;

 private:
  struct QtSide;
  friend struct PainterInternals;  // painter.cpp: what needs Qt

  void paint_outer_shadow(const QuadShape& shape, float sigma, const Rgba& colour, const QuadShape* above);
  void paint_inset_shadow(const QuadShape& element, const QuadShape* shadow, float sigma, const Rgba& colour);
  void put_back_corners();

  // A rounded clip in force: the pushes of it and of the clips within it, and where its rows' pieces
  // and their kept pixels begin.
  struct RoundedClip {
    std::size_t depth = 0;  // `clips_.size()` with it pushed
    std::size_t spans = 0;
    std::size_t pixels = 0;
  };
  // Pixels x0 up to x1 of row y that a rounded clip covers only in part.
  struct CornerSpan {
    int y = 0;
    int x0 = 0;
    int x1 = 0;
  };

  PixelTarget target_;
  float scale_;
  ShadowMaskCache* masks_;
  std::vector<PixelRect> clips_;
  std::vector<RoundedClip> rounded_;
  std::vector<CornerSpan> corner_spans_;
  std::vector<std::uint32_t> corner_pixels_;   // what lay there at the push
  std::vector<std::uint8_t> corner_coverage_;  // how much of each the shape covers
  std::vector<float> opacities_;
  std::vector<PixelRect> hidden_;          // in device pixels, every pushed cover's
  std::vector<std::size_t> hidden_marks_;  // where each push began in `hidden_`
  std::vector<std::uint8_t> coverage_;     // one row of a shadow's coverage
  std::unique_ptr<QtSide> qt_;             // made when first needed
};

}  // namespace corvelin::ui
