/*
 * Converts the follow settings to and from JSON and checks their ranges. Reading checks types
 * only, so a smoothing of 5 decodes without error and is reported only when problem() is called.
 */
#include "core/look/reframe_follow.h"

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

std::optional<std::string> ReframeFollow::problem() const {
  // NaN fails both comparisons, the infinities one of them.
  if (smoothing && !(*smoothing >= 0 && *smoothing <= 1))
    return fmt::format("follow smoothing must be 0 to {} s", short_number(1));
  if (deadZone && !(*deadZone >= 0 && *deadZone <= 0.9))
    return fmt::format("follow deadZone must be 0 to {}", short_number(0.9));
  return std::nullopt;
}

Result<ReframeFollow, DecodeError> JsonCodec<ReframeFollow>::read(const Json& j) {
  // The first failure returns at once, so when several fields are bad the error names the one read
  // first, smoothing before deadZone.
  const Obj o = TRY(Obj::of(j));
  ReframeFollow f;
  f.smoothing = TRY(o.opt<double>("smoothing"));
  f.deadZone = TRY(o.opt<double>("deadZone"));
  f.enabled = TRY(o.opt<bool>("enabled"));
  f.widens = TRY(o.opt<bool>("widens"));
  return f;
}

Json JsonCodec<ReframeFollow>::write(const ReframeFollow& f) {
  return Json::from(ObjOut()
                        .put_opt("enabled", f.enabled)
                        .put_opt("smoothing", f.smoothing)
                        .put_opt("deadZone", f.deadZone)
                        .put_opt("widens", f.widens));
}

}  // namespace corvelin
