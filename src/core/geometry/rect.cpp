/*
 * Converts a rectangle to and from JSON, reading x, y, width and height in turn and returning the
 * first failure. A negative width reads as given.
 */
#include "core/geometry/rect.h"

#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<Rect, DecodeError> JsonCodec<Rect>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  Rect r;
  r.x = TRY(o.req<double>("x"));
  r.y = TRY(o.req<double>("y"));
  r.width = TRY(o.req<double>("width"));
  r.height = TRY(o.req<double>("height"));
  return r;
}

Json JsonCodec<Rect>::write(const Rect& r) {
  return Json::from(ObjOut().put("x", r.x).put("y", r.y).put("width", r.width).put("height", r.height));
}

}  // namespace corvelin
