/*
 * Reads and writes the layout types as JSON, and offers two ways to deal with numbers out of
 * range: `problem` names the first fault, `sanitized` returns a repaired copy. Reading checks only
 * kinds and required keys, so an out-of-range value loads and is written back as it was until a
 * caller uses one of the two. Both walk from the arrangement down into its split, frames and
 * overlay. Their limits are written out separately, so a limit changed in one must be changed in
 * the other.
 */
#include "core/look/layout.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

namespace {

// Stored bounds are compared with this much slack so that values that went through decimal text and back
// are not refused for the last bit.
constexpr double kTolerance = 1e-9;

// Both ends count as inside, give or take the slack: against a high of 1, 1.0000000005 passes and
// 1.00000001 does not. NaN and the infinities are refused.
bool within(double v, double low, double high) {
  return std::isfinite(v) && v >= low - kTolerance && v <= high + kTolerance;
}

// Gives the first fault with `name` in front, which tells the caller's several frames apart. The
// anchor, shape and fit have no range to check.
std::optional<std::string> frame_problem(const LayoutFrame& f, std::string_view name) {
  if (!within(f.width, 0.05, 1) || !within(f.height, 0.05, 1))
    return fmt::format("{} width and height are shares of the content, {} to 1", name, shortest_double_text(0.05));
  if (!within(f.margin, 0, 0.45)) return fmt::format("{} margin must be 0 to {}", name, shortest_double_text(0.45));
  // No slack and no upper limit here: any finite ratio above 0 passes, and so does an absent one.
  if (f.aspectRatio && !(std::isfinite(*f.aspectRatio) && *f.aspectRatio > 0))
    return fmt::format("{} aspectRatio must be above 0", name);
  if (f.freeCenter && (!within(f.freeCenter->x, 0, 1) || !within(f.freeCenter->y, 0, 1)))
    return fmt::format("{} freeCenter runs 0 to 1", name);
  return std::nullopt;
}

// A frame side: not finite gives the whole side, tiny ones the smallest pane.
double sanitized_side(double v) {
  if (!std::isfinite(v)) return 1;
  // Zero and negative sides end here too, so -5 gives 0.05. Negative infinity does not: it was
  // caught above and gives 1.
  if (v <= 0.05) return 0.05;
  return std::min(v, 1.0);
}

}  // namespace

LayoutFrame LayoutFrame::sanitized() const {
  LayoutFrame f = *this;
  // One coordinate that is not finite drops the whole point: (1.3, 0.5) becomes (1, 0.5), but
  // (NaN, 0.5) becomes no centre at all.
  if (f.freeCenter && std::isfinite(f.freeCenter->x) && std::isfinite(f.freeCenter->y))
    f.freeCenter = Point{std::clamp(f.freeCenter->x, 0.0, 1.0), std::clamp(f.freeCenter->y, 0.0, 1.0)};
  else
    f.freeCenter.reset();
  f.width = sanitized_side(f.width);
  f.height = sanitized_side(f.height);
  // A margin that is not finite becomes 0.04, not the 0 that a missing key reads as. The test
  // against 0 includes 0 itself, which also turns -0.0 into plain 0.
  if (!std::isfinite(f.margin))
    f.margin = 0.04;
  else if (f.margin <= 0)
    f.margin = 0;
  else
    f.margin = std::min(f.margin, 0.45);
  // A bad ratio has no nearest good value, as the range is open at 0, so it is removed.
  if (f.aspectRatio && !(std::isfinite(*f.aspectRatio) && *f.aspectRatio > 0)) f.aspectRatio.reset();
  return f;
}

LayoutBubble LayoutBubble::sanitized() const {
  LayoutBubble b = *this;
  // The finite test must come before the clamp: NaN fails both comparisons inside std::clamp and
  // would come out unchanged.
  if (!std::isfinite(b.relativeHeight))
    b.relativeHeight = 0.24;
  else
    b.relativeHeight = std::clamp(b.relativeHeight, 0.08, 1.0);
  // Unlike a frame's free centre, the coordinates are repaired one by one: (NaN, 1.2) keeps its
  // vertical place, clamped to 1, and takes only x from the default.
  const Point d = default_center();
  b.center.x = std::isfinite(b.center.x) ? std::clamp(b.center.x, 0.0, 1.0) : d.x;
  b.center.y = std::isfinite(b.center.y) ? std::clamp(b.center.y, 0.0, 1.0) : d.y;
  return b;
}

LayoutSplit LayoutSplit::sanitized() const {
  LayoutSplit s = *this;
  // The fallbacks 0.62 and 0.02 are the defaults the reader uses for missing keys. A finite ratio
  // goes to the nearest limit, so 0.95 gives 0.8.
  s.ratio = std::isfinite(s.ratio) ? std::clamp(s.ratio, 0.2, 0.8) : 0.62;
  s.gap = std::isfinite(s.gap) ? std::clamp(s.gap, 0.0, 0.05) : 0.02;
  if (s.firstFrame) s.firstFrame = s.firstFrame->sanitized();
  if (s.secondFrame) s.secondFrame = s.secondFrame->sanitized();
  return s;
}

// Repairs numbers only and adds or removes no part. An overlay that shows the base's own source
// comes through unchanged, and `problem` still names it.
LayoutArrangement LayoutArrangement::sanitized() const {
  LayoutArrangement a = *this;
  if (a.baseFrame) a.baseFrame = a.baseFrame->sanitized();
  if (a.overlay) {
    if (a.overlay->frame) a.overlay->frame = a.overlay->frame->sanitized();
    // The bubble is repaired even when the overlay has a frame or the bubble is hidden, and
    // `problem` checks it in those cases too.
    a.overlay->bubble = a.overlay->bubble.sanitized();
  }
  if (a.split) a.split = a.split->sanitized();
  return a;
}

// The order is fixed: split, base frame, overlay frame, bubble, and last the clash of sources. A
// part that is present is checked whether or not another is set, so a bad base frame is reported
// beside a split as well.
std::optional<std::string> LayoutArrangement::problem() const {
  if (split) {
    if (!within(split->ratio, 0.2, 0.8))
      return fmt::format("split ratio must be {} to {}", shortest_double_text(0.2), shortest_double_text(0.8));
    if (!within(split->gap, 0, 0.05)) return fmt::format("split gap must be 0 to {}", shortest_double_text(0.05));
    if (split->firstFrame)
      if (auto p = frame_problem(*split->firstFrame, "split firstFrame")) return p;
    if (split->secondFrame)
      if (auto p = frame_problem(*split->secondFrame, "split secondFrame")) return p;
  }
  if (baseFrame)
    if (auto p = frame_problem(*baseFrame, "baseFrame")) return p;
  // What follows concerns the overlay alone.
  if (!overlay) return std::nullopt;
  if (overlay->frame)
    if (auto p = frame_problem(*overlay->frame, "overlay frame")) return p;
  const LayoutBubble& b = overlay->bubble;
  if (!within(b.relativeHeight, 0.08, 1))
    return fmt::format("overlay bubble relativeHeight must be {} to {}", shortest_double_text(0.08),
                       message_number_text(1));
  if (!within(b.center.x, 0, 1) || !within(b.center.y, 0, 1)) return std::string("overlay bubble center runs 0 to 1");
  // Compared only without a split and with a base set; an overlay over no base cannot clash.
  if (!split && base && overlay->source == *base) return std::string("the overlay shows the same source as the base");
  return std::nullopt;
}

// The stored duration stays as it is and is limited only here: a cut gives 0 whatever it holds,
// and otherwise 3 seconds gives 2 and a negative one gives 0.
Time LayoutTransition::resolved_duration() const {
  if (style == LayoutTransitionStyle::cut) return Time{0};
  return std::clamp(duration, Time{0}, Time{2 * Time::per_second});
}

// TRY leaves at the first error, so the order of the reads decides which one is reported when
// several keys are bad.
Result<LayoutFrame, DecodeError> JsonCodec<LayoutFrame>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  LayoutFrame f;
  f.anchor = TRY(o.get_or<LayoutAnchor>("anchor", LayoutAnchor::center));
  f.freeCenter = TRY(o.opt<Point>("freeCenter"));
  f.width = TRY(o.get_or<double>("width", 1.0));
  f.height = TRY(o.get_or<double>("height", 1.0));
  f.margin = TRY(o.get_or<double>("margin", 0.0));
  f.aspectRatio = TRY(o.opt<double>("aspectRatio"));
  f.shape = TRY(o.get_or<LayoutShape>("shape", LayoutShape::rounded));
  f.fit = TRY(o.get_or<LayoutFit>("fit", LayoutFit::fit));
  return f;
}

// The two optional fields go through `put_opt`, to match the `opt` calls in the reader; the rest
// are written even at their defaults.
Json JsonCodec<LayoutFrame>::write(const LayoutFrame& f) {
  return Json::from(ObjOut()
                        .put("anchor", f.anchor)
                        .put_opt("freeCenter", f.freeCenter)
                        .put("width", f.width)
                        .put("height", f.height)
                        .put("margin", f.margin)
                        .put_opt("aspectRatio", f.aspectRatio)
                        .put("shape", f.shape)
                        .put("fit", f.fit));
}

Result<LayoutBubble, DecodeError> JsonCodec<LayoutBubble>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  LayoutBubble b;
  b.visible = TRY(o.get_or<bool>("visible", true));
  b.shape = TRY(o.get_or<LayoutShape>("shape", LayoutShape::rounded));
  // The same default centre that `sanitized` falls back on, so a missing and an unusable centre
  // end at the same place.
  b.center = TRY(o.get_or<Point>("center", LayoutBubble::default_center()));
  b.relativeHeight = TRY(o.get_or<double>("relativeHeight", 0.24));
  b.mirrored = TRY(o.get_or<bool>("mirrored", false));
  return b;
}

Json JsonCodec<LayoutBubble>::write(const LayoutBubble& b) {
  return Json::from(ObjOut()
                        .put("visible", b.visible)
                        .put("shape", b.shape)
                        .put("center", b.center)
                        .put("relativeHeight", b.relativeHeight)
                        .put("mirrored", b.mirrored));
}

Result<LayoutOverlay, DecodeError> JsonCodec<LayoutOverlay>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  LayoutOverlay overlay;
  // The one key an overlay cannot do without; the bubble has defaults and the frame may be absent.
  overlay.source = TRY(o.req<LayoutSource>("source"));
  overlay.bubble = TRY(o.get_or<LayoutBubble>("bubble", LayoutBubble::defaults));
  overlay.frame = TRY(o.opt<LayoutFrame>("frame"));
  return overlay;
}

Json JsonCodec<LayoutOverlay>::write(const LayoutOverlay& o) {
  return Json::from(ObjOut().put("source", o.source).put("bubble", o.bubble).put_opt("frame", o.frame));
}

Result<LayoutSplit, DecodeError> JsonCodec<LayoutSplit>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  LayoutSplit s;
  // Both sources are required, so a split that was read names two, though nothing here stops them
  // from being the same.
  s.first = TRY(o.req<LayoutSource>("first"));
  s.second = TRY(o.req<LayoutSource>("second"));
  s.ratio = TRY(o.get_or<double>("ratio", 0.62));
  s.gap = TRY(o.get_or<double>("gap", 0.02));
  s.axis = TRY(o.get_or<LayoutSplitAxis>("axis", LayoutSplitAxis::horizontal));
  s.firstFrame = TRY(o.opt<LayoutFrame>("firstFrame"));
  s.secondFrame = TRY(o.opt<LayoutFrame>("secondFrame"));
  return s;
}

Json JsonCodec<LayoutSplit>::write(const LayoutSplit& s) {
  return Json::from(ObjOut()
                        .put("first", s.first)
                        .put("second", s.second)
                        .put("ratio", s.ratio)
                        .put("gap", s.gap)
                        .put("axis", s.axis)
                        .put_opt("firstFrame", s.firstFrame)
                        .put_opt("secondFrame", s.secondFrame));
}

// Every key is optional: an empty object reads as an arrangement with no parts, and `problem`
// finds no fault in it.
Result<LayoutArrangement, DecodeError> JsonCodec<LayoutArrangement>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  LayoutArrangement a;
  a.base = TRY(o.opt<LayoutSource>("base"));
  a.baseFrame = TRY(o.opt<LayoutFrame>("baseFrame"));
  a.overlay = TRY(o.opt<LayoutOverlay>("overlay"));
  a.split = TRY(o.opt<LayoutSplit>("split"));
  return a;
}

Json JsonCodec<LayoutArrangement>::write(const LayoutArrangement& a) {
  return Json::from(ObjOut()
                        .put_opt("base", a.base)
                        .put_opt("baseFrame", a.baseFrame)
                        .put_opt("overlay", a.overlay)
                        .put_opt("split", a.split));
}

// Any combination of the three keys is accepted, including none; choosing between them is left to
// the caller.
Result<LayoutChoice, DecodeError> JsonCodec<LayoutChoice>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  LayoutChoice c;
  c.preset = TRY(o.opt<std::string>("preset"));
  c.arrangement = TRY(o.opt<LayoutArrangement>("arrangement"));
  c.kind = TRY(o.opt<LayoutKind>("kind"));
  return c;
}

Json JsonCodec<LayoutChoice>::write(const LayoutChoice& c) {
  return Json::from(ObjOut().put_opt("preset", c.preset).put_opt("arrangement", c.arrangement).put_opt("kind", c.kind));
}

Result<LayoutTransition, DecodeError> JsonCodec<LayoutTransition>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  LayoutTransition t;
  t.style = TRY(o.get_or<LayoutTransitionStyle>("style", LayoutTransitionStyle::ease));
  // Only the duration comes from the shared defaults. It is filled in for a cut too, where
  // `resolved_duration` ignores it.
  t.duration = TRY(o.get_or<Time>("duration", LayoutTransition::defaults().duration));
  return t;
}

Json JsonCodec<LayoutTransition>::write(const LayoutTransition& t) {
  return Json::from(ObjOut().put("style", t.style).put("duration", t.duration));
}

// Takes the three optional keys of a layout choice plus a transition, which is filled in when
// missing.
Result<LayoutRegion, DecodeError> JsonCodec<LayoutRegion>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  LayoutRegion r;
  r.preset = TRY(o.opt<std::string>("preset"));
  r.arrangement = TRY(o.opt<LayoutArrangement>("arrangement"));
  r.kind = TRY(o.opt<LayoutKind>("kind"));
  r.transition = TRY(o.get_or<LayoutTransition>("transition", LayoutTransition::defaults));
  return r;
}

Json JsonCodec<LayoutRegion>::write(const LayoutRegion& r) {
  // The transition is written even at its default, so a region read without one gains the key when
  // saved.
  return Json::from(ObjOut()
                        .put_opt("preset", r.preset)
                        .put_opt("arrangement", r.arrangement)
                        .put_opt("kind", r.kind)
                        .put("transition", r.transition));
}

}  // namespace corvelin
