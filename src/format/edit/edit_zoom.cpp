/*
 * Reads zooms, fits them to a recording segment and works out the ramps to play. Reading repairs
 * each number alone, because the segment's length isn't known yet; the sanitising step is given
 * that length, so it can order the ends, limit them and drop a zoom that is too short. Ramps stay
 * as stored until one of the later steps judges them, and they are scaled to the zoom's length
 * only when resolved, never in the stored value.
 */
#include "format/edit/edit_zoom.h"

#include <algorithm>
#include <cmath>

#include "core/json/obj.h"
#include "format/values/clamped_numbers.h"

namespace corvelin::format {

namespace {

// The slack matters because 2.3 - 2.0 in doubles comes out slightly below 0.3, and such a zoom
// would otherwise be dropped.
constexpr double kShortestSpan = 0.3 - 1e-9;
constexpr double kUsualRamp = 0.6;
constexpr double kLongestRamp = 3;

// A usable ramp is finite and positive, and at most kLongestRamp; anything else is no ramp at all.
double usable_ramp(double v) { return std::isfinite(v) && v > 0 ? std::min(v, kLongestRamp) : 0; }

}  // namespace

// Takes the span unchecked; reversed or out-of-range ends are dealt with by sanitized().
EditZoom EditZoom::create(std::int64_t segment_index, double start, double end, const UuidMaker& make_id) {
  return EditZoom{.id = make_id(), .segment_index = segment_index, .start = start, .end = end};
}

// The first key that fails ends the read with its error. Start may still lie after end in the
// result.
Result<EditZoom, DecodeError> EditZoom::from_json(const Json& j, const UuidMaker& make_id) {
  const Obj o = TRY(Obj::of(j));
  Uuid id = TRY(o.get_or<Uuid>("id", make_id));
  const std::int64_t segment_index = TRY(o.get_or<std::int64_t>("segmentIndex", 0));
  const double start = TRY(o.get_or<double>("start", 0.0));
  const double end = TRY(o.get_or<double>("end", 0.0));
  const double center_x = TRY(o.get_or<double>("centerX", 0.5));
  const double center_y = TRY(o.get_or<double>("centerY", 0.5));
  const double level = TRY(o.get_or<double>("level", 1.5));
  // Kept raw because unset and unusable differ: an unset ramp later becomes 0.6 seconds, while -1
  // becomes no ramp.
  std::optional<double> ramp_in = TRY(o.opt<double>("rampIn"));
  std::optional<double> ramp_out = TRY(o.opt<double>("rampOut"));
  return EditZoom{
      .id = std::move(id),
      .segment_index = segment_index,
      .start = non_negative_or_zero(start),
      .end = non_negative_or_zero(end),
      .center_x = clamped_or(center_x, 0.0, 1.0, 0.5),
      .center_y = clamped_or(center_y, 0.0, 1.0, 0.5),
      .level = clamped_or(level, 1.1, 4.0, 1.5),
      .ramp_in = ramp_in,
      .ramp_out = ramp_out,
  };
}

std::pair<double, double> EditZoom::resolved_ramps() const {
  const double length = std::max(end - start, 0.0);
  // Written as a negation so that a NaN length also ends here.
  if (!(length > 0)) return {0, 0};
  double in = usable_ramp(ramp_in.value_or(kUsualRamp));
  double out = usable_ramp(ramp_out.value_or(kUsualRamp));
  const double total = in + out;
  if (total > length && total > 0) {
    // One factor for both keeps their proportion: ramps of 3 and 1 in a one-second zoom are scaled
    // by 0.25 to 0.75 and 0.25.
    const double scale = length / total;
    in *= scale;
    out *= scale;
  }
  return {in, out};
}

std::optional<EditZoom> EditZoom::sanitized(double duration) const {
  if (!(duration > 0)) return std::nullopt;
  double a = clamped_or(start, 0.0, duration, 0.0);
  double b = clamped_or(end, 0.0, duration, 0.0);
  // Swapping after clamping turns 8 to 3 in a five-second segment into 3 to 5.
  if (b < a) std::swap(a, b);
  if (b - a < kShortestSpan) return std::nullopt;
  EditZoom out = *this;
  out.start = a;
  out.end = b;
  out.center_x = clamped_or(center_x, 0.0, 1.0, 0.5);
  out.center_y = clamped_or(center_y, 0.0, 1.0, 0.5);
  out.level = clamped_or(level, 1.1, 4.0, 1.5);
  // An unset ramp must stay unset; storing 0 would turn the usual ramp into none.
  if (ramp_in) out.ramp_in = usable_ramp(*ramp_in);
  if (ramp_out) out.ramp_out = usable_ramp(*ramp_out);
  return out;
}

}  // namespace corvelin::format

namespace corvelin {

Result<format::EditZoom, DecodeError> JsonCodec<format::EditZoom>::read(const Json& j) {
  return format::EditZoom::from_json(j, format::Uuid::new_v4);
}

}  // namespace corvelin
