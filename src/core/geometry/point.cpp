/*
 * Converts a point to and from JSON; TRY returns the first failure, so a bad x is reported before
 * y is read.
 */
#include "core/geometry/point.h"

#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<Point, DecodeError> JsonCodec<Point>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  Point p;
  p.x = TRY(o.req<double>("x"));
  p.y = TRY(o.req<double>("y"));
  return p;
}

Json JsonCodec<Point>::write(const Point& p) { return Json::from(ObjOut().put("x", p.x).put("y", p.y)); }

}  // namespace corvelin
