/*
 * Checks, layers and resolves the settings for drawing a recorded pointer, and converts them to
 * and from JSON. Settings stay optional from decoding through over(), so an absent value can still
 * give way to the base; resolved() fills in the defaults and has to come last. The readers here
 * apply no value limits of their own: those are in problem(), which a caller has to ask
 * separately.
 */
#include "core/look/pointer.h"

#include <cmath>

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

namespace {

// NaN fails both comparisons and so counts as outside; -0.0 equals 0 and passes.
bool unit(double v) { return v >= 0 && v <= 1; }

}  // namespace

std::optional<std::string> PointerSource::problem() const {
  if (cursor.empty()) return std::string("the pointer's cursor log has no path");
  if (artwork && artwork->empty()) return std::string("the pointer's artwork log has an empty path");
  return std::nullopt;
}

bool ResolvedPointer::hides(Time t) const {
  if (hidden) return true;
  // Ranges need no order and may overlap, since they are tried in turn until one matches.
  for (const TimeRange& r : hidden_ranges)
    if (r.start <= t && t < r.end()) return true;
  return false;
}

// Looks at presence, not content: an empty ripples object or an empty list of ranges still counts
// as set.
bool PointerStyle::is_empty() const {
  return !scale && !smoothing && !hidesWhenIdle && !hidden && !ripples && !hiddenRanges;
}

std::optional<std::string> PointerStyle::problem() const {
  // Written as a negated range test so that NaN, which fails every comparison, is reported too.
  if (scale && !(*scale >= 1 && *scale <= 4)) return fmt::format("pointer scale must be {} to {}", 1, 4);
  if (ripples && ripples->color) {
    const RGBA& c = *ripples->color;
    if (!unit(c.r) || !unit(c.g) || !unit(c.b) || !unit(c.a))
      return std::string("the ripple colour's channels must be 0 to 1");
  }
  // A zero length is refused as well, since a range whose end is left out would then cover no
  // time.
  if (hiddenRanges)
    for (const TimeRange& r : *hiddenRanges)
      if (r.duration.flicks <= 0) return std::string("a hidden pointer range must have a positive length");
  return std::nullopt;
}

PointerStyle PointerStyle::over(const std::optional<PointerStyle>& base) const {
  if (!base) return *this;
  PointerStyle out;
  // Presence decides, not the value: a `hidden` of false here beats a base of true.
  out.scale = scale ? scale : base->scale;
  out.smoothing = smoothing ? smoothing : base->smoothing;
  out.hidesWhenIdle = hidesWhenIdle ? hidesWhenIdle : base->hidesWhenIdle;
  out.hidden = hidden ? hidden : base->hidden;
  // Merging is needed only when both sides have ripples. With {style: dot} over {enabled: false,
  // color: blue} the result is a blue dot style that stays off.
  if (ripples && base->ripples) {
    ClickRipples r;
    r.enabled = ripples->enabled ? ripples->enabled : base->ripples->enabled;
    r.style = ripples->style ? ripples->style : base->ripples->style;
    r.color = ripples->color ? ripples->color : base->ripples->color;
    out.ripples = r;
  } else {
    out.ripples = ripples ? ripples : base->ripples;
  }
  // Taken even when absent: ranges are in one clip's media time and would hide the wrong moments
  // of another.
  out.hiddenRanges = hiddenRanges;
  return out;
}

ResolvedPointer PointerStyle::resolved() const {
  ResolvedPointer r;
  r.hidden_ranges = hiddenRanges.value_or(std::vector<TimeRange>{});
  r.scale = scale.value_or(1.5);
  r.smoothing = smoothing.value_or(true);
  r.hides_when_idle = hidesWhenIdle.value_or(true);
  r.hidden = hidden.value_or(false);
  r.ripple_color = default_ripple_color();
  // Without ripples, the on flag and the style keep ResolvedPointer's own initial values, so those
  // must agree with the fallbacks given here.
  if (ripples) {
    r.ripples_on = ripples->enabled.value_or(true);
    r.ripple_style = ripples->style.value_or(RippleStyle::ripple);
    if (ripples->color) r.ripple_color = *ripples->color;
  }
  return r;
}

Result<PointerSource, DecodeError> JsonCodec<PointerSource>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  PointerSource s;
  s.cursor = TRY(o.req<std::string>("cursor"));
  s.artwork = TRY(o.opt<std::string>("artwork"));
  s.segment = TRY(o.opt<std::int64_t>("segment"));
  s.offset = TRY(o.get_or<Time>("offset", Time{0}));
  s.baked = TRY(o.get_or<bool>("baked", false));
  return s;
}

// The order of these calls does not decide the order of keys in the text, which comes out sorted:
// baked, cursor, offset.
Json JsonCodec<PointerSource>::write(const PointerSource& s) {
  return Json::from(ObjOut()
                        .put("cursor", s.cursor)
                        .put_opt("artwork", s.artwork)
                        .put_opt("segment", s.segment)
                        .put("offset", s.offset)
                        .put("baked", s.baked));
}

Result<ClickRipples, DecodeError> JsonCodec<ClickRipples>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ClickRipples r;
  r.enabled = TRY(o.opt<bool>("enabled"));
  r.style = TRY(o.opt<RippleStyle>("style"));
  r.color = TRY(o.opt<RGBA>("color"));
  return r;
}

Json JsonCodec<ClickRipples>::write(const ClickRipples& r) {
  return Json::from(ObjOut().put_opt("enabled", r.enabled).put_opt("style", r.style).put_opt("color", r.color));
}

Result<PointerStyle, DecodeError> JsonCodec<PointerStyle>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  PointerStyle s;
  s.scale = TRY(o.opt<double>("scale"));
  s.smoothing = TRY(o.opt<bool>("smoothing"));
  s.hidesWhenIdle = TRY(o.opt<bool>("hidesWhenIdle"));
  s.hidden = TRY(o.opt<bool>("hidden"));
  // An empty object gives a present ClickRipples with no fields set, which is written back as {}
  // and not dropped.
  s.ripples = TRY(o.opt<ClickRipples>("ripples"));
  s.hiddenRanges = TRY(o.opt<std::vector<TimeRange>>("hiddenRanges"));
  return s;
}

Json JsonCodec<PointerStyle>::write(const PointerStyle& s) {
  return Json::from(ObjOut()
                        .put_opt("scale", s.scale)
                        .put_opt("smoothing", s.smoothing)
                        .put_opt("hidesWhenIdle", s.hidesWhenIdle)
                        .put_opt("hidden", s.hidden)
                        .put_opt("ripples", s.ripples)
                        .put_opt("hiddenRanges", s.hiddenRanges));
}

}  // namespace corvelin
