/*
 * Converts placement and cropping to and from JSON, member by member. A member of the wrong type
 * is an error that ends the read; it doesn't fall back to the default.
 */
#include "core/geometry/transform.h"

#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

Result<Transform, DecodeError> JsonCodec<Transform>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  const Transform d = Transform::defaults();
  Transform t;
  // The default replaces a whole point: a position holding x but no y is refused, not completed
  // with 0.5.
  t.position = TRY(o.get_or<Point>("position", d.position));
  t.scale = TRY(o.get_or<double>("scale", d.scale));
  t.rotation = TRY(o.get_or<double>("rotation", d.rotation));
  return t;
}

Json JsonCodec<Transform>::write(const Transform& t) {
  return Json::from(ObjOut().put("position", t.position).put("scale", t.scale).put("rotation", t.rotation));
}

Result<Crop, DecodeError> JsonCodec<Crop>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  Crop c;
  // The edges are read independently and never summed.
  c.left = TRY(o.get_or<double>("left", 0.0));
  c.top = TRY(o.get_or<double>("top", 0.0));
  c.right = TRY(o.get_or<double>("right", 0.0));
  c.bottom = TRY(o.get_or<double>("bottom", 0.0));
  return c;
}

Json JsonCodec<Crop>::write(const Crop& c) {
  return Json::from(ObjOut().put("left", c.left).put("top", c.top).put("right", c.right).put("bottom", c.bottom));
}

}  // namespace corvelin
