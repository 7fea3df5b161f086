/*
 * Converts a keyframe to and from JSON; reading stops at the first field that fails, so no
 * half-filled keyframe is returned.
 */
#include "core/params/keyframe.h"

#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<Keyframe, DecodeError> JsonCodec<Keyframe>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  Keyframe k;
  k.time = TRY(o.req<Time>("time"));
  k.value = TRY(o.req<ParamValue>("value"));
  // The same fallback as the struct's own initialiser; change both together.
  k.interpolation = TRY(o.get_or<Interpolation>("interpolation", Interpolation::easeInOut));
  return k;
}

Json JsonCodec<Keyframe>::write(const Keyframe& k) {
  return Json::from(ObjOut().put("time", k.time).put("value", k.value).put("interpolation", k.interpolation));
}

}  // namespace corvelin
