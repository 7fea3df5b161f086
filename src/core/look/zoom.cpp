/*
 * Checks a zoom region, describes it in one line and converts it to and from JSON. Reading fills
 * in defaults and rejects wrong types, but lets out-of-range numbers through; problem() finds
 * those later, so a region that was read still has to be checked before its numbers are relied on.
 * summary() does no checking and prints whatever the region holds.
 */
#include "core/look/zoom.h"

#include <cmath>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

namespace {

// Serves as both the limit and the number printed in the message, so the two change together.
constexpr Time kLongestRamp{3 * Time::per_second};

bool unit(double v) { return v >= 0 && v <= 1; }

// Compares whole flicks, so there is no tolerance: exactly 0 and exactly 3 s pass, and one flick
// beyond either end fails.
std::optional<std::string> ramp_problem(std::string_view name, Time ramp) {
  if (ramp.flicks < 0 || ramp > kLongestRamp)
    return fmt::format("{} must be 0 to {} s", name, message_number_text(kLongestRamp.seconds()));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ZoomRegion::problem() const {
  // Every comparison is written so that NaN fails it.
  if (level && !(*level >= 1.099999999 && *level <= 4.000000001))
    return fmt::format("level must be {} to {}", message_number_text(1.1), message_number_text(4));
  // The ends count as inside, so a centre of (0, 1) passes.
  if (center && !(unit(center->x) && unit(center->y))) return std::string("center must be inside the source (0 to 1)");
  if (rect) {
    const Rect& r = *rect;
    // The checks below look for bad values rather than good ones, and NaN would slip through them,
    // so finiteness is tested first.
    const bool finite = std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
    // The far edges get more slack than the near ones: x 0.5 with width 0.50005 ends at 1.00005
    // and passes, while width 0.5002 ends at 1.0002 and fails.
    if (!finite || r.x < -0.000001 || r.y < -0.000001 || r.x + r.width > 1.0001 || r.y + r.height > 1.0001 ||
        r.width <= 0 || r.height <= 0)
      return std::string("rect must sit inside the source (fractions 0 to 1, width and height above 0)");
    // One side may be small, because the larger side limits the zoom: 0.2 by 0.3 of the source
    // needs 1 / 0.3, about 3.3x, to fill a pane of the same shape.
    if (r.width < 0.249999999 && r.height < 0.249999999)
      return fmt::format("rect is under a quarter of the source both ways: more than {}x", message_number_text(4));
  }
  if (auto p = ramp_problem("rampIn", rampIn)) return p;
  if (auto p = ramp_problem("rampOut", rampOut)) return p;
  return std::nullopt;
}

std::string ZoomRegion::summary() const {
  std::string body;
  if (rect) {
    body = fmt::format("on {}, {} {}x{}", short_number(rect->x), short_number(rect->y), short_number(rect->width),
                       short_number(rect->height));
  } else {
    // The same fallbacks as ZoomState::window uses, so the text agrees with what is shown.
    const Point c = center.value_or(Point{0.5, 0.5});
    body =
        fmt::format("{}x at {}, {}", short_number(level.value_or(kShownLevel)), short_number(c.x), short_number(c.y));
  }
  std::string out = fmt::format("zoom {} {}, ramps {}/{} s", word_of(target), body, short_number(rampIn.seconds()),
                                short_number(rampOut.seconds()));
  if (continues) out += ", continued";
  if (follow) out += ", follows the pointer";
  return out;
}

Result<ZoomFollow, DecodeError> JsonCodec<ZoomFollow>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ZoomFollow f;
  f.smoothing = TRY(o.opt<double>("smoothing"));
  f.source = TRY(o.req<ZoomFollowSource>("source"));
  return f;
}

Json JsonCodec<ZoomFollow>::write(const ZoomFollow& f) {
  return Json::from(ObjOut().put_opt("smoothing", f.smoothing).put("source", f.source));
}

Result<ZoomRegion, DecodeError> JsonCodec<ZoomRegion>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ZoomRegion r;
  r.level = TRY(o.opt<double>("level"));
  r.center = TRY(o.opt<Point>("center"));
  r.rect = TRY(o.opt<Rect>("rect"));
  r.follow = TRY(o.opt<ZoomFollow>("follow"));
  // A ramp of 0 in the JSON is kept; the default stands in for a missing or null key.
  r.rampIn = TRY(o.get_or<Time>("rampIn", ZoomRegion::kDefaultRamp));
  r.rampOut = TRY(o.get_or<Time>("rampOut", ZoomRegion::kDefaultRamp));
  r.continues = TRY(o.get_or<bool>("continues", false));
  r.target = TRY(o.get_or<LayoutSource>("target", LayoutSource::screen));
  return r;
}

Json JsonCodec<ZoomRegion>::write(const ZoomRegion& r) {
  ObjOut out;
  out.put_opt("level", r.level)
      .put_opt("center", r.center)
      .put_opt("rect", r.rect)
      .put_opt("follow", r.follow)
      .put("rampIn", r.rampIn)
      .put("rampOut", r.rampOut)
      .put("target", r.target);
  // Leaving out false loses nothing, since a missing key reads back as false.
  if (r.continues) out.put("continues", true);
  return Json::from(std::move(out));
}

}  // namespace corvelin
